// svg_writer.h — SVG elements as text, one call an element kind, every attribute value and text
// escaped. Its output depends only on its input: every number is written with a fixed count of
// decimals, so the same picture is the same bytes everywhere.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace survey_map {

// Pixel positions and sizes: two decimals, never "-0.00".
std::string pixels(double value);

// A number for a reader: fixed decimals, or three significant digits with an exponent when the
// fixed form would show nothing but zeros or run very long. Not a number reads "not a number".
std::string readable(double value, int decimals);

class svg_writer {
 public:
  void line(double x1, double y1, double x2, double y2, std::string_view style_class);
  void rect(double x, double y, double width, double height, std::string_view style_class);
  void circle(double x, double y, double radius, std::string_view style_class);
  void polygon(const std::vector<std::pair<double, double>>& corners, std::string_view style_class);
  // A NaN point lifts the pen.
  void path(const std::vector<std::pair<double, double>>& points, std::string_view style_class);
  // anchor: "start", "middle" or "end"; no class is written for "".
  void text(double x, double y, std::string_view content, std::string_view style_class,
            std::string_view anchor);
  // Turned a quarter left about (x, y), centred there.
  void rotated_text(double x, double y, std::string_view content, std::string_view style_class);

  // The whole document: head, style sheet, a white ground and the elements written so far.
  std::string document(double width, double height, std::string_view title) const;

 private:
  std::string body_;
};

}  // namespace survey_map
