// svg_document.cpp — elements written as text, styles given once in the document's head.
#include "map/svg_document.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "map/text_metrics.h"

namespace survey_map {

namespace {

std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// One style sheet for both pictures, so they look alike.
constexpr std::string_view STYLE =
    "<style>\n"
    "text{font-family:\"DejaVu Sans\",sans-serif;font-size:12px;fill:#222}\n"
    ".title{font-size:18px;font-weight:bold}\n"
    ".subtitle{font-size:12px;fill:#444}\n"
    ".small{font-size:11px}\n"
    ".head{font-weight:bold}\n"
    ".note{font-size:12px;fill:#a33}\n"
    ".frame{stroke:#222;stroke-width:1;fill:none}\n"
    ".grid{stroke:#ddd;stroke-width:1}\n"
    ".zero{stroke:#999;stroke-width:1}\n"
    ".tick{stroke:#222;stroke-width:1}\n"
    ".walk{stroke:#2a6;stroke-width:2;fill:none}\n"
    ".gap{stroke:#2a6;stroke-width:2;fill:none;stroke-dasharray:6 4}\n"
    ".missing{stroke:#a33;stroke-width:1;stroke-dasharray:4 4}\n"
    ".point{fill:#1a5fb4;stroke:#fff;stroke-width:1}\n"
    ".mark{fill:none;stroke:#1a5fb4;stroke-width:2}\n"
    ".root{fill:#c01c28;stroke:#fff;stroke-width:1}\n"
    ".curve{stroke:#1a5fb4;stroke-width:1.5;fill:none}\n"
    ".rule{stroke:#bbb;stroke-width:1}\n"
    ".leader{stroke:#777;stroke-width:0.8}\n"
    ".arrow{fill:#2a6}\n"
    ".cluster{fill:#fff;stroke:#1a5fb4;stroke-width:2}\n"
    ".inset{stroke:#1a5fb4;stroke-width:1;fill:none;stroke-dasharray:3 2}\n"
    "</style>\n";

}  // namespace

std::string pixels(double value) {
  // Far off the canvas is as good as anywhere off it, and keeps every attribute a plain number.
  constexpr double FAR_OFF = 1e7;
  value = std::isnan(value) ? 0.0 : std::clamp(value, -FAR_OFF, FAR_OFF);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", value);
  const std::string text = buffer;
  return text == "-0.00" ? "0.00" : text;
}

std::string readable(double value, int decimals) {
  if (std::isnan(value)) return "not a number";
  char buffer[64];
  const double magnitude = std::fabs(value);
  const bool fixed_fits =
      value == 0.0 || (magnitude >= std::pow(10.0, -decimals) && magnitude < 1e9);
  if (fixed_fits) {
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  } else {
    std::snprintf(buffer, sizeof buffer, "%.3e", value);
  }
  const std::string text = buffer;
  return text.find_first_not_of("-0.") == std::string::npos && text[0] == '-' ? text.substr(1)
                                                                              : text;
}

namespace {

// The parts of DejaVu Sans above and below the baseline that the pictures' characters reach.
constexpr double ASCENT = 0.76;
constexpr double DESCENT = 0.24;
// Texts, markers and arrowheads keep this much air between them.
constexpr double AIR = 1.5;
constexpr double ARROW_LENGTH = 9.0;
constexpr double ARROW_HALF_WIDTH = 4.0;

double font_size(std::string_view style_class) {
  if (style_class == "title") return 18.0;
  if (style_class == "small") return 11.0;
  return 12.0;
}

bool bold(std::string_view style_class) {
  return style_class == "title" || style_class == "head";
}

box grown(const box& area, double by) {
  return box{area.left - by, area.top - by, area.right + by, area.bottom + by};
}

}  // namespace

bool box::overlaps(const box& other) const {
  return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
}

bool box::within(const box& outer) const {
  return left >= outer.left && right <= outer.right && top >= outer.top && bottom <= outer.bottom;
}

// Liang-Barsky: the part of the line inside the box is empty or not.
bool segment::crosses(const box& area) const {
  double low = 0.0, high = 1.0;
  const double dx = x2 - x1, dy = y2 - y1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x1 - area.left, area.right - x1, y1 - area.top, area.bottom - y1};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0.0) {
      low = std::max(low, t);
    } else {
      high = std::min(high, t);
    }
    if (low > high) return false;
  }
  return true;
}

svg_document::svg_document(double width, std::string_view title) : width_(width), title_(title) {}

void svg_document::keep(const box& area, std::string what, bool is_text) {
  boxes_.push_back(drawn_box{area, std::move(what), is_text});
}

double svg_document::text_width(std::string_view content, std::string_view style_class) {
  return survey_map::text_width(content, font_size(style_class), bold(style_class));
}

box svg_document::text_box(double x, double y, std::string_view content,
                           std::string_view style_class, std::string_view anchor) {
  const double width = text_width(content, style_class);
  const double size = font_size(style_class);
  const double left = anchor == "end" ? x - width : anchor == "middle" ? x - width / 2.0 : x;
  return box{left, y - ASCENT * size, left + width, y + DESCENT * size};
}

bool svg_document::clear(const box& area, const box& region) const {
  if (area.left < 0.0 || area.right > width_ || !area.within(region)) return false;
  const box spaced = grown(area, AIR);
  const auto hit = [&](const segment& line) { return line.crosses(spaced); };
  return std::none_of(boxes_.begin(), boxes_.end(),
                      [&](const drawn_box& drawn) { return drawn.area.overlaps(spaced); }) &&
         std::none_of(lines_.begin(), lines_.end(), hit) &&
         std::none_of(leaders_.begin(), leaders_.end(), hit);
}

std::optional<placement> svg_document::place_near(double x, double y, double radius,
                                                  std::string_view content,
                                                  std::string_view style_class,
                                                  const box& region) const {
  constexpr double RINGS[] = {3.0, 8.0, 16.0, 28.0, 44.0, 64.0, 90.0, 120.0, 160.0, 220.0};
  constexpr int DIRECTIONS = 16;
  constexpr double PI = 3.14159265358979323846;
  const double width = text_width(content, style_class);
  const double size = font_size(style_class);
  const double height = (ASCENT + DESCENT) * size;
  for (double ring : RINGS) {
    for (int k = 0; k < DIRECTIONS; ++k) {
      // Right and up first, then round both ways: labels read best beside their point.
      const int turn = (k + 1) / 2 * (k % 2 == 0 ? 1 : -1);
      const double angle = PI / 4.0 + turn * 2.0 * PI / DIRECTIONS;
      const double cx = x + std::cos(angle) * (radius + ring + width / 2.0);
      const double cy = y - std::sin(angle) * (radius + ring + height / 2.0);
      const box area{cx - width / 2.0, cy - height / 2.0, cx + width / 2.0, cy + height / 2.0};
      if (!clear(area, region)) continue;
      placement spot{cx, area.top + ASCENT * size, area, ring > RINGS[0]};
      if (spot.moved) {
        const box self{x - radius, y - radius, x + radius, y + radius};
        const segment leader{x, y, cx, cy};
        const bool leader_free =
            std::none_of(boxes_.begin(), boxes_.end(), [&](const drawn_box& d) {
              return !d.area.overlaps(grown(self, AIR)) && leader.crosses(d.area);
            });
        if (!leader_free) continue;
      }
      return spot;
    }
  }
  return std::nullopt;
}

void svg_document::place_text(const placement& spot, double x, double y, double radius,
                              std::string_view content, std::string_view style_class) {
  if (spot.moved) {
    // From the marker's edge to the text's box.
    const double cx = (spot.area.left + spot.area.right) / 2.0;
    const double cy = (spot.area.top + spot.area.bottom) / 2.0;
    const double length = std::hypot(cx - x, cy - y);
    const double half_w = (spot.area.right - spot.area.left) / 2.0;
    const double half_h = (spot.area.bottom - spot.area.top) / 2.0;
    const double reach = std::min(half_w / std::max(std::fabs(cx - x) / length, 1e-9),
                                  half_h / std::max(std::fabs(cy - y) / length, 1e-9));
    const double start = (radius + 1.0) / length, end = 1.0 - (reach + 1.0) / length;
    const segment leader{x + (cx - x) * start, y + (cy - y) * start, x + (cx - x) * end,
                         y + (cy - y) * end};
    line(leader.x1, leader.y1, leader.x2, leader.y2, "leader");
    leaders_.push_back(leader);
  }
  text(spot.x, spot.baseline, content, style_class, "middle");
}

void svg_document::raw(std::string_view element) {
  out_ += element;
  out_ += '\n';
}

void svg_document::line(double x1, double y1, double x2, double y2, std::string_view style_class) {
  out_ += "<line class=\"" + std::string(style_class) + "\" x1=\"" + pixels(x1) + "\" y1=\"" +
          pixels(y1) + "\" x2=\"" + pixels(x2) + "\" y2=\"" + pixels(y2) + "\"/>\n";
}

void svg_document::path_line(double x1, double y1, double x2, double y2,
                             std::string_view style_class) {
  line(x1, y1, x2, y2, style_class);
  lines_.push_back(segment{x1, y1, x2, y2});
}

void svg_document::guide_line(double x1, double y1, double x2, double y2,
                              std::string_view style_class) {
  line(x1, y1, x2, y2, style_class);
  leaders_.push_back(segment{x1, y1, x2, y2});
}

void svg_document::guide_rect(const box& area, std::string_view style_class) {
  raw("<rect class=\"" + std::string(style_class) + "\" x=\"" + pixels(area.left) + "\" y=\"" +
      pixels(area.top) + "\" width=\"" + pixels(area.right - area.left) + "\" height=\"" +
      pixels(area.bottom - area.top) + "\"/>");
  leaders_.push_back(segment{area.left, area.top, area.right, area.top});
  leaders_.push_back(segment{area.right, area.top, area.right, area.bottom});
  leaders_.push_back(segment{area.right, area.bottom, area.left, area.bottom});
  leaders_.push_back(segment{area.left, area.bottom, area.left, area.top});
}

void svg_document::path(const std::vector<std::pair<double, double>>& points,
                        std::string_view style_class) {
  std::string d;
  bool pen_down = false;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const auto [x, y] = points[i];
    if (std::isnan(x) || std::isnan(y)) {
      pen_down = false;
      continue;
    }
    d += (pen_down ? " L" : " M") + pixels(x) + "," + pixels(y);
    if (pen_down) lines_.push_back(segment{points[i - 1].first, points[i - 1].second, x, y});
    pen_down = true;
  }
  raw("<path class=\"" + std::string(style_class) + "\" d=\"" + d.substr(d.empty() ? 0 : 1) +
      "\"/>");
}

void svg_document::circle(double x, double y, double radius, std::string_view style_class) {
  out_ += "<circle class=\"" + std::string(style_class) + "\" cx=\"" + pixels(x) + "\" cy=\"" +
          pixels(y) + "\" r=\"" + pixels(radius) + "\"/>\n";
  keep(box{x - radius - 1.0, y - radius - 1.0, x + radius + 1.0, y + radius + 1.0}, "marker",
       false);
}

namespace {

struct triangle {
  double corners[3][2];
};

triangle arrow_corners(double x, double y, double dx, double dy) {
  const double length = std::hypot(dx, dy);
  const double ux = dx / length, uy = dy / length;
  const double bx = x - ux * ARROW_LENGTH, by = y - uy * ARROW_LENGTH;
  return triangle{{{x, y},
                   {bx - uy * ARROW_HALF_WIDTH, by + ux * ARROW_HALF_WIDTH},
                   {bx + uy * ARROW_HALF_WIDTH, by - ux * ARROW_HALF_WIDTH}}};
}

}  // namespace

box svg_document::arrowhead_box(double x, double y, double dx, double dy) {
  const triangle arrow = arrow_corners(x, y, dx, dy);
  box area{x, y, x, y};
  for (const auto& corner : arrow.corners) {
    area = box{std::min(area.left, corner[0]), std::min(area.top, corner[1]),
               std::max(area.right, corner[0]), std::max(area.bottom, corner[1])};
  }
  return area;
}

bool svg_document::free_of_boxes(const box& area) const {
  const box spaced = grown(area, AIR);
  return std::none_of(boxes_.begin(), boxes_.end(),
                      [&](const drawn_box& drawn) { return drawn.area.overlaps(spaced); });
}

void svg_document::arrowhead(double x, double y, double dx, double dy) {
  std::string points;
  for (const auto& corner : arrow_corners(x, y, dx, dy).corners)
    points += (points.empty() ? "" : " ") + pixels(corner[0]) + "," + pixels(corner[1]);
  raw("<polygon class=\"arrow\" points=\"" + points + "\"/>");
  keep(arrowhead_box(x, y, dx, dy), "arrowhead", false);
}

void svg_document::text(double x, double y, std::string_view content, std::string_view style_class,
                        std::string_view anchor) {
  out_ += "<text";
  if (!style_class.empty()) out_ += " class=\"" + std::string(style_class) + "\"";
  out_ += " x=\"" + pixels(x) + "\" y=\"" + pixels(y) + "\"";
  if (anchor != "start") out_ += " text-anchor=\"" + std::string(anchor) + "\"";
  out_ += ">" + escaped(content) + "</text>\n";
  keep(text_box(x, y, content, style_class, anchor), "text: " + std::string(content), true);
}

void svg_document::rotated_text(double x, double y, std::string_view content,
                                std::string_view style_class) {
  out_ += "<text class=\"" + std::string(style_class) +
          "\" x=\"0\" y=\"0\" text-anchor=\"middle\" "
          "transform=\"translate(" +
          pixels(x) + "," + pixels(y) + ") rotate(-90)\">" + escaped(content) + "</text>\n";
  // Turned a quarter left, the baseline runs up through (x, y) and the letters stand left of it.
  const double width = text_width(content, style_class);
  const double size = font_size(style_class);
  keep(box{x - ASCENT * size, y - width / 2.0, x + DESCENT * size, y + width / 2.0},
       "text: " + std::string(content), true);
}

picture svg_document::finish(double height) {
  std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
      "width=\"" +
      pixels(width_) + "\" height=\"" + pixels(height) + "\" viewBox=\"0 0 " + pixels(width_) +
      " " + pixels(height) + "\">\n<title>" + escaped(title_) + "</title>\n";
  head += STYLE;
  head += "<rect x=\"0\" y=\"0\" width=\"" + pixels(width_) + "\" height=\"" + pixels(height) +
          "\" fill=\"#fff\"/>\n";
  return picture{head + out_ + "</svg>\n", width_, height, std::move(boxes_), std::move(lines_)};
}

}  // namespace survey_map
