// text_styles.h — the pictures' styles as values: every text style, anchor and shape style is a
// constant of its own type, so a misspelt one does not compile. A theme gives each its class and
// rules; the writer makes the style sheet from the theme it is given, texts are measured with it,
// and a test reading a picture back finds a text's size and weight by its class.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "map/obstacle_index.h"

namespace survey_map {

enum class text_class { plain, title, subtitle, small_print, head, note };
enum class text_anchor { start, middle, end };
enum class shape_class {
  frame,
  grid,
  zero,
  tick,
  walk,
  gap,
  missing,
  point,
  mark,
  root,
  curve,
  rule,
  leader,
  arrow,
  cluster,
  inset
};

// The anchor as SVG names it.
std::string_view anchor_name(text_anchor anchor);

struct text_style {
  text_class kind;
  std::string_view name;  // the class; "" for plain text, which has none
  double size;            // pixels; 0 keeps the size of plain text
  bool bold;
  std::string_view fill;  // "" keeps the fill of plain text
};

struct shape_style {
  shape_class kind;
  std::string_view name;
  std::string_view declarations;
};

// One style for each kind, in the order of its enumeration, which is also the order of the rules
// in the style sheet.
struct theme {
  std::array<text_style, 6> texts;
  std::array<shape_style, 16> shapes;

  const text_style& of(text_class kind) const { return texts[static_cast<std::size_t>(kind)]; }
  const shape_style& of(shape_class kind) const { return shapes[static_cast<std::size_t>(kind)]; }
  // The style of the class written in a picture; plain text for a class it does not know.
  const text_style& named(std::string_view name) const;
  // The size a text of the class is drawn at.
  double font_size(text_class kind) const;
  // The texts' rules and then the shapes', one a line.
  std::string style_sheet() const;
};

// One theme for both pictures, so that they look alike.
inline constexpr theme PICTURE_THEME = {
    {{
        {text_class::plain, "", 12.0, false, "#222"},
        {text_class::title, "title", 18.0, true, ""},
        {text_class::subtitle, "subtitle", 12.0, false, "#444"},
        {text_class::small_print, "small", 11.0, false, ""},
        {text_class::head, "head", 0.0, true, ""},
        {text_class::note, "note", 12.0, false, "#a33"},
    }},
    {{
        {shape_class::frame, "frame", "stroke:#222;stroke-width:1;fill:none"},
        {shape_class::grid, "grid", "stroke:#ddd;stroke-width:1"},
        {shape_class::zero, "zero", "stroke:#999;stroke-width:1"},
        {shape_class::tick, "tick", "stroke:#222;stroke-width:1"},
        {shape_class::walk, "walk", "stroke:#2a6;stroke-width:2;fill:none"},
        {shape_class::gap, "gap", "stroke:#2a6;stroke-width:2;fill:none;stroke-dasharray:6 4"},
        {shape_class::missing, "missing", "stroke:#a33;stroke-width:1;stroke-dasharray:4 4"},
        {shape_class::point, "point", "fill:#1a5fb4;stroke:#fff;stroke-width:1"},
        {shape_class::mark, "mark", "fill:none;stroke:#1a5fb4;stroke-width:2"},
        {shape_class::root, "root", "fill:#c01c28;stroke:#fff;stroke-width:1"},
        {shape_class::curve, "curve", "stroke:#1a5fb4;stroke-width:1.5;fill:none"},
        {shape_class::rule, "rule", "stroke:#bbb;stroke-width:1"},
        {shape_class::leader, "leader", "stroke:#777;stroke-width:0.8"},
        {shape_class::arrow, "arrow", "fill:#2a6"},
        {shape_class::cluster, "cluster", "fill:#fff;stroke:#1a5fb4;stroke-width:2"},
        {shape_class::inset, "inset",
         "stroke:#1a5fb4;stroke-width:1;fill:none;stroke-dasharray:3 2"},
    }},
};

// The parts of DejaVu Sans above and below the baseline that the pictures' characters reach.
inline constexpr double ASCENT = 0.76;
inline constexpr double DESCENT = 0.24;

double text_width(std::string_view content, text_class kind, const theme& look = PICTURE_THEME);
// The box text would take with its baseline at y.
box text_box(double x, double y, std::string_view content, text_class kind, text_anchor anchor,
             const theme& look = PICTURE_THEME);

}  // namespace survey_map
