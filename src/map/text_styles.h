// text_styles.h — the pictures' text styles, written once: the style sheet is made from this
// table, texts are measured with it, and a test reading a picture back takes sizes from it.
#pragma once

#include <string>
#include <string_view>

#include "map/obstacle_index.h"

namespace survey_map {

struct text_style {
  std::string_view name;  // the class; "" for text that has none
  double size;            // pixels; 0 keeps the size of text without a class
  bool bold;
  std::string_view fill;  // "" keeps the fill of text without a class
};

inline constexpr text_style TEXT_STYLES[] = {
    {"", 12.0, false, "#222"},  {"title", 18.0, true, ""}, {"subtitle", 12.0, false, "#444"},
    {"small", 11.0, false, ""}, {"head", 0.0, true, ""},   {"note", 12.0, false, "#a33"},
};

// The parts of DejaVu Sans above and below the baseline that the pictures' characters reach.
inline constexpr double ASCENT = 0.76;
inline constexpr double DESCENT = 0.24;

// The size a text of the class is drawn at (a class not in the table draws as plain text).
double font_size(std::string_view style_class);
bool bold(std::string_view style_class);

// The text rules of the style sheet, one a line.
std::string text_style_rules();

double text_width(std::string_view content, std::string_view style_class);
// The box text would take with its baseline at y; anchor: "start", "middle" or "end".
box text_box(double x, double y, std::string_view content, std::string_view style_class,
             std::string_view anchor);

}  // namespace survey_map
