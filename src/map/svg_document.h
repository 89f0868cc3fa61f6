// svg_document.h — a small SVG writer whose output depends only on its input: every number is
// written with a fixed count of decimals, so the same picture is the same bytes everywhere.
#pragma once

#include <string>
#include <string_view>

namespace survey_map {

// Pixel positions and sizes: two decimals, never "-0.00".
std::string pixels(double value);

// A number for a reader: fixed decimals, or three significant digits with an exponent when the
// fixed form would show nothing but zeros or run very long.
std::string readable(double value, int decimals);

class svg_document {
 public:
  svg_document(double width, double height, std::string_view title);

  void raw(std::string_view element);
  void line(double x1, double y1, double x2, double y2, std::string_view style_class);
  void circle(double x, double y, double radius, std::string_view style_class);
  // anchor: "start", "middle" or "end".
  void text(double x, double y, std::string_view content, std::string_view style_class = "",
            std::string_view anchor = "start");
  void rotated_text(double x, double y, std::string_view content, std::string_view style_class);

  // Closes the document and hands over its text.
  std::string finish();

 private:
  std::string out_;
};

}  // namespace survey_map
