// svg_document.cpp — each drawing call writes its element and records what later texts avoid.
#include "map/svg_document.h"

#include <algorithm>
#include <cmath>

#include "map/text_styles.h"

namespace survey_map {

namespace {

// Length of an arrowhead from tip to base, and half the width of its base, in pixels.
constexpr double ARROW_LENGTH = 9.0;
constexpr double ARROW_HALF_WIDTH = 4.0;

// Returns the tip first, then the two base corners. The base centre sits ARROW_LENGTH back from
// the tip along the unit direction, and each corner lies ARROW_HALF_WIDTH off it along the
// perpendicular (-uy, ux). For a tip at (100, 50) pointing along (1, 0), the base centre is (91,
// 50) and the corners are (91, 54) and (91, 46). dx and dy must not both be zero, since the
// direction is divided by its length.
std::vector<std::pair<double, double>> arrow_corners(double x, double y, double dx, double dy) {
  const double length = std::hypot(dx, dy);
  const double ux = dx / length, uy = dy / length;
  const double bx = x - ux * ARROW_LENGTH, by = y - uy * ARROW_LENGTH;
  return {{x, y},
          {bx - uy * ARROW_HALF_WIDTH, by + ux * ARROW_HALF_WIDTH},
          {bx + uy * ARROW_HALF_WIDTH, by - ux * ARROW_HALF_WIDTH}};
}

}  // namespace

// The document and its writer each hold their own copy of the theme, so the caller's theme need
// not outlive the document.
svg_document::svg_document(double width, std::string_view title, const theme& look)
    : width_(width), title_(title), look_(look), writer_(look) {}

double svg_document::text_width(std::string_view content, text_class style) const {
  return survey_map::text_width(content, style, look_);
}

box svg_document::text_box(double x, double y, std::string_view content, text_class style,
                           text_anchor anchor) const {
  return survey_map::text_box(x, y, content, style, anchor, look_);
}

// The picture's width is passed along so that the index can reject an area running off the canvas
// sideways.
bool svg_document::clear(const box& area, const box& region) const {
  return drawn_.clear(area, region, width_);
}

bool svg_document::free_of_boxes(const box& area) const {
  return drawn_.free_of_boxes(area);
}

std::optional<placement> svg_document::place_near(double x, double y, double radius,
                                                  std::string_view content, text_class style,
                                                  const box& region) const {
  return survey_map::place_near(drawn_, width_, x, y, radius, content, style, region, look_);
}

// The leader is written as a guide, so later texts keep clear of it as well as of the label
// itself.
void svg_document::place_text(const placement& spot, double x, double y, double radius,
                              std::string_view content, text_class style) {
  if (spot.moved) {
    const segment leader = leader_line(spot, x, y, radius);
    guide_line(leader.x1, leader.y1, leader.x2, leader.y2, shape_class::leader);
  }
  text(spot.x, spot.baseline, content, style, text_anchor::middle);
}

// Only written, never recorded, so later texts may sit on it.
void svg_document::line(double x1, double y1, double x2, double y2, shape_class style) {
  writer_.line(x1, y1, x2, y2, style);
}

void svg_document::path_line(double x1, double y1, double x2, double y2, shape_class style) {
  writer_.line(x1, y1, x2, y2, style);
  drawn_.add_path(segment{x1, y1, x2, y2});
}

void svg_document::guide_line(double x1, double y1, double x2, double y2, shape_class style) {
  writer_.line(x1, y1, x2, y2, style);
  drawn_.add_guide(segment{x1, y1, x2, y2});
}

// SVG wants a corner plus a width and height, so the box's right and bottom edges are turned into
// sizes here; nothing is recorded.
void svg_document::rect(const box& area, shape_class style) {
  writer_.rect(area.left, area.top, area.right - area.left, area.bottom - area.top, style);
}

// Only the four sides are recorded, going round the box, so texts may still be placed inside the
// frame.
void svg_document::guide_rect(const box& area, shape_class style) {
  rect(area, style);
  drawn_.add_guide(segment{area.left, area.top, area.right, area.top});
  drawn_.add_guide(segment{area.right, area.top, area.right, area.bottom});
  drawn_.add_guide(segment{area.right, area.bottom, area.left, area.bottom});
  drawn_.add_guide(segment{area.left, area.bottom, area.left, area.top});
}

// Each pair of neighbouring points is recorded unless either one is NaN, so the index leaves the
// same gaps the writer's lifted pen does. An empty or one-point list records nothing.
void svg_document::path(const std::vector<std::pair<double, double>>& points, shape_class style) {
  writer_.path(points, style);
  for (std::size_t i = 1; i < points.size(); ++i) {
    const auto [x0, y0] = points[i - 1];
    const auto [x, y] = points[i];
    if (!std::isnan(x0) && !std::isnan(y0) && !std::isnan(x) && !std::isnan(y))
      drawn_.add_path(segment{x0, y0, x, y});
  }
}

void svg_document::circle(double x, double y, double radius, shape_class style) {
  writer_.circle(x, y, radius, style);
  // The box reaches one pixel beyond the circle on every side.
  drawn_.add_box(box{x - radius - 1.0, y - radius - 1.0, x + radius + 1.0, y + radius + 1.0},
                 "marker", false);
}

// The box starts as the tip alone and grows to take in each corner. For a tip at (100, 50)
// pointing along (1, 0), it ends as left 91, top 46, right 100, bottom 54.
box svg_document::arrowhead_box(double x, double y, double dx, double dy) {
  box area{x, y, x, y};
  for (const auto& [cx, cy] : arrow_corners(x, y, dx, dy)) {
    area = box{std::min(area.left, cx), std::min(area.top, cy), std::max(area.right, cx),
               std::max(area.bottom, cy)};
  }
  return area;
}

void svg_document::arrowhead(double x, double y, double dx, double dy) {
  writer_.polygon(arrow_corners(x, y, dx, dy), shape_class::arrow);
  drawn_.add_box(arrowhead_box(x, y, dx, dy), "arrowhead", false);
}

void svg_document::text(double x, double y, std::string_view content, text_class style,
                        text_anchor anchor) {
  writer_.text(x, y, content, style, anchor);
  // The recorded label carries the text itself after "text: ".
  drawn_.add_box(text_box(x, y, content, style, anchor), "text: " + std::string(content), true);
}

void svg_document::rotated_text(double x, double y, std::string_view content, text_class style) {
  writer_.rotated_text(x, y, content, style);
  // Turned a quarter left, the baseline runs up through (x, y) and the letters stand left of it.
  const double width = text_width(content, style);
  const double size = look_.font_size(style);
  // The writer centres the text on (x, y), so half its width lies above and half below. For 12 px
  // plain text 50 px wide at (20, 100), the box is left 10.88, top 75, right 22.88, bottom 125.
  drawn_.add_box(box{x - ASCENT * size, y - width / 2.0, x + DESCENT * size, y + width / 2.0},
                 "text: " + std::string(content), true);
}

// The height is given only here, so a picture can be drawn before its height is known; the head's
// size and viewBox use it.
picture svg_document::finish(double height) {
  return picture{writer_.document(width_, height, title_), width_, height, drawn_.take_boxes(),
                 drawn_.take_paths()};
}

}  // namespace survey_map
