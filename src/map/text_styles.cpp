// text_styles.cpp — the style table turned into CSS and into measures.
#include "map/text_styles.h"

#include <cstdio>

#include "map/text_metrics.h"

namespace survey_map {

namespace {

const text_style& plain() {
  return TEXT_STYLES[0];
}

const text_style& style_of(std::string_view style_class) {
  for (const text_style& style : TEXT_STYLES) {
    if (style.name == style_class) return style;
  }
  return plain();
}

}  // namespace

double font_size(std::string_view style_class) {
  const double size = style_of(style_class).size;
  return size > 0.0 ? size : plain().size;
}

bool bold(std::string_view style_class) {
  return style_of(style_class).bold;
}

// Built by appends alone: GCC 12 at -O3 warns (-Wrestrict) on a literal put in front of a
// temporary string.
std::string text_style_rules() {
  std::string rules;
  for (const text_style& style : TEXT_STYLES) {
    std::string declarations;
    const auto declare = [&](std::string_view declaration, std::string_view value = {}) {
      if (!declarations.empty()) declarations += ';';
      declarations += declaration;
      declarations += value;
    };
    if (style.name.empty()) declare("font-family:\"DejaVu Sans\",sans-serif");
    if (style.size > 0.0) {
      char size[32];
      std::snprintf(size, sizeof size, "font-size:%gpx", style.size);
      declare(size);
    }
    if (style.bold) declare("font-weight:bold");
    if (!style.fill.empty()) declare("fill:", style.fill);
    if (style.name.empty()) {
      rules += "text";
    } else {
      rules += '.';
      rules += style.name;
    }
    rules += '{';
    rules += declarations;
    rules += "}\n";
  }
  return rules;
}

double text_width(std::string_view content, std::string_view style_class) {
  return text_width(content, font_size(style_class), bold(style_class));
}

box text_box(double x, double y, std::string_view content, std::string_view style_class,
             std::string_view anchor) {
  const double width = text_width(content, style_class);
  const double size = font_size(style_class);
  const double left = anchor == "end" ? x - width : anchor == "middle" ? x - width / 2.0 : x;
  return box{left, y - ASCENT * size, left + width, y + DESCENT * size};
}

}  // namespace survey_map
