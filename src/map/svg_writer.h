// svg_writer.h — SVG elements as text, one call an element kind, every attribute value and text
// escaped. Its output depends only on its input: every number is written with a fixed count of
// decimals, so the same picture is the same bytes everywhere.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "map/text_styles.h"

namespace survey_map {

// Pixel positions and sizes: two decimals, never "-0.00".
std::string pixels(double value);

// A number for a reader: fixed decimals, or three significant digits with an exponent when the
// fixed form would show nothing but zeros or run very long. Not a number reads "not a number".
std::string readable(double value, int decimals);

// Writes each element with the class its theme gives its style, and the theme's style sheet in
// the document's head.
class svg_writer {
 public:
  explicit svg_writer(const theme& look = PICTURE_THEME) : look_(look) {}

  void line(double x1, double y1, double x2, double y2, shape_class style);
  void rect(double x, double y, double width, double height, shape_class style);
  void circle(double x, double y, double radius, shape_class style);
  void polygon(const std::vector<std::pair<double, double>>& corners, shape_class style);
  // A NaN point lifts the pen.
  void path(const std::vector<std::pair<double, double>>& points, shape_class style);
  // Plain text is written without a class.
  void text(double x, double y, std::string_view content, text_class style, text_anchor anchor);
  // Turned a quarter left about (x, y), centred there.
  void rotated_text(double x, double y, std::string_view content, text_class style);

  // The whole document: head, style sheet, a white ground and the elements written so far.
  std::string document(double width, double height, std::string_view title) const;

 private:
  theme look_;
  std::string body_;
};

}  // namespace survey_map
