// text_styles.cpp — the theme turned into CSS and into measures.
#include "map/text_styles.h"

#include <cstdio>

#include "map/text_metrics.h"

namespace survey_map {

namespace {

// Every style sits at the place of its kind, so looking one up is indexing.
constexpr bool in_order(const theme& look) {
  // Checks that each text style's kind equals its index, and below, each shape style's kind.
  for (std::size_t i = 0; i < look.texts.size(); ++i) {
    if (static_cast<std::size_t>(look.texts[i].kind) != i) return false;
  }
  for (std::size_t i = 0; i < look.shapes.size(); ++i) {
    if (static_cast<std::size_t>(look.shapes[i].kind) != i) return false;
  }
  return true;
}
// of() indexes by kind, so a style out of place would give the wrong class; these checks turn that
// into a compile error.
static_assert(in_order(PICTURE_THEME));
// The array sizes must equal the last enumerator plus one, so every kind has a slot.
static_assert(PICTURE_THEME.texts.size() == static_cast<std::size_t>(text_class::note) + 1);
static_assert(PICTURE_THEME.shapes.size() == static_cast<std::size_t>(shape_class::inset) + 1);

// Built by appends alone: GCC 12 at -O3 warns (-Wrestrict) on a literal put in front of a
// temporary string.
std::string text_rule(const text_style& style) {
  std::string declarations;
  // Declarations are joined by ';' with none after the last.
  const auto declare = [&](std::string_view declaration, std::string_view value = {}) {
    if (!declarations.empty()) declarations += ';';
    declarations += declaration;
    declarations += value;
  };
  // Only the unnamed style gets the font family. Its rule targets every text element, so the
  // classed styles inherit it.
  if (style.name.empty()) declare("font-family:\"DejaVu Sans\",sans-serif");
  if (style.size > 0.0) {
    char size[32];
    // %g drops trailing zeros, so 12.0 is written "12px". A size of 0 writes nothing and keeps
    // plain text's size.
    std::snprintf(size, sizeof size, "font-size:%gpx", style.size);
    declare(size);
  }
  if (style.bold) declare("font-weight:bold");
  if (!style.fill.empty()) declare("fill:", style.fill);
  std::string rule;
  if (style.name.empty()) {
    rule += "text";
  } else {
    rule += '.';
    rule += style.name;
  }
  rule += '{';
  rule += declarations;
  rule += "}\n";
  return rule;
}

}  // namespace

std::string_view anchor_name(text_anchor anchor) {
  switch (anchor) {
    case text_anchor::start:
      return "start";
    case text_anchor::middle:
      return "middle";
    case text_anchor::end:
      return "end";
  }
  // Reached only for a value outside the enumeration.
  return "start";
}

const text_style& theme::named(std::string_view name) const {
  for (const text_style& style : texts) {
    // A linear search; the empty name finds plain text itself.
    if (style.name == name) return style;
  }
  return of(text_class::plain);
}

double theme::font_size(text_class kind) const {
  const double size = of(kind).size;
  // A style of size 0 takes plain text's size; for example, head is drawn at 12.
  return size > 0.0 ? size : of(text_class::plain).size;
}

std::string theme::style_sheet() const {
  std::string rules;
  for (const text_style& style : texts)
    rules += text_rule(style);
  for (const shape_style& style : shapes) {
    rules += '.';
    rules += style.name;
    rules += '{';
    rules += style.declarations;
    rules += "}\n";
  }
  return rules;
}

double text_width(std::string_view content, text_class kind, const theme& look) {
  return text_width(content, look.font_size(kind), look.of(kind).bold);
}

box text_box(double x, double y, std::string_view content, text_class kind, text_anchor anchor,
             const theme& look) {
  const double width = text_width(content, kind, look);
  const double size = look.font_size(kind);
  // For a 40 px wide text anchored in the middle at x = 100, the box runs from 80 to 120. At size
  // 12 with the baseline at y = 50, it runs from 40.88 to 52.88.
  const double left = anchor == text_anchor::end      ? x - width
                      : anchor == text_anchor::middle ? x - width / 2.0
                                                      : x;
  return box{left, y - ASCENT * size, left + width, y + DESCENT * size};
}

}  // namespace survey_map
