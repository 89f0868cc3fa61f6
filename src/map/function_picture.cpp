// function_picture.cpp — the curve of f sampled at evenly spaced points, its roots on the axis
// and the survey's locations on the curve.
#include "map/function_picture.h"

#include <algorithm>
#include <cmath>

#include "map/label_placer.h"
#include "map/picture_notes.h"
#include "map/plot_frame.h"
#include "map/svg_document.h"
#include "map/target_function.h"

namespace survey_map {

namespace {

constexpr double WIDTH = 1000.0;
constexpr double LEAST_HEIGHT = 600.0;
constexpr int SAMPLES = 1400;

constexpr std::string_view FORMULA =
    "f(x) = 0.0005 e^(\u22120.004 x\u00b2) (5 e^(\u2212x\u00b2) \u2212 1) (x\u2076 \u2212 "
    "54.42193 x\u2075 \u2212 13.910402 x\u2074 + 914.713 x\u00b3 + 502.451 x\u00b2 \u2212 "
    "3846.1443 x \u2212 4190.0264)";

double sample_x(function_range range, int i) {
  return range.from + (range.to - range.from) * i / SAMPLES;
}

plot_frame function_frame(function_range range) {
  double low = 0.0, high = 0.0;
  for (int i = 0; i <= SAMPLES; ++i) {
    const double value = target_function(sample_x(range, i));
    if (std::isfinite(value)) low = std::min(low, value), high = std::max(high, value);
  }
  // The curve spans exactly the range asked for; round ticks fall inside it.
  axis_scale x = nice_scale(range.from, range.to, 10);
  std::erase_if(x.ticks, [&](double tick) { return tick < range.from || tick > range.to; });
  x.low = range.from;
  x.high = range.to;
  return plot_frame{90.0, 80.0, 860.0, 400.0, x, nice_scale(low, high, 8)};
}

// Drawn over the whole range of the frame, broken where f is not finite.
void draw_curve(svg_document& svg, const plot_frame& frame, function_range range) {
  std::string path;
  bool pen_down = false;
  for (int i = 0; i <= SAMPLES; ++i) {
    const double x = sample_x(range, i);
    const double value = target_function(x);
    if (!std::isfinite(value)) {
      pen_down = false;
      continue;
    }
    path += (pen_down ? " L" : " M") + pixels(frame.px(x)) + "," + pixels(frame.py(value));
    pen_down = true;
  }
  svg.raw("<path class=\"curve\" d=\"" + path.substr(path.empty() ? 0 : 1) + "\"/>");
}

// Root labels go below the axis and location labels above the curve, each moving away from the
// ones already placed; a close pair of roots gets two stacked labels.
void draw_roots(svg_document& svg, const plot_frame& frame, const std::vector<double>& roots,
                label_placer& labels) {
  for (double root : roots)
    svg.circle(frame.px(root), frame.py(0.0), 4.0, "root");
  for (double root : roots) {
    const std::string text = readable(root, 4);
    const double x = frame.px(root);
    svg.text(x, labels.place(x, frame.py(0.0) + 24.0, text, "middle", 14.0), text, "small",
             "middle");
  }
}

bool has_x(const location& place) {
  return !std::isnan(place.x);
}
double f_at_x(const location& place) {
  return target_function(place.x);
}

bool drawable(const plot_frame& frame, const place_group& group) {
  return frame.contains_x(group.x) && std::isfinite(group.y);
}

void draw_locations(svg_document& svg, const plot_frame& frame, const coords_file& survey,
                    label_placer& labels) {
  for (const place_group& group : group_places(survey.locations, has_x, f_at_x)) {
    if (!drawable(frame, group)) continue;
    const double x = frame.px(group.x);
    const double y = frame.py(group.y);
    svg.line(x, frame.py(0.0), x, y, "rule");
    svg.circle(x, y, 7.0, "mark");
    const std::string text = group.numbers_text();
    svg.text(x, labels.place(x, y - 10.0, text, "middle", -14.0), text, "head", "middle");
  }
}

std::vector<std::string> function_notes(const plot_frame& frame, const coords_file& survey) {
  std::vector<std::string> notes;
  if (!survey.locations.empty()) notes.push_back(completeness_note(survey));
  std::string outside;
  for (double root : target_roots()) {
    if (!frame.contains_x(root)) outside += (outside.empty() ? "" : ", ") + readable(root, 4);
  }
  if (!outside.empty()) notes.push_back("Real roots outside the plotted range: " + outside + ".");
  for (const place_group& group : group_places(survey.locations, has_x, f_at_x)) {
    if (drawable(frame, group)) continue;
    notes.push_back((group.numbers.size() > 1 ? "Locations " : "Location ") + group.numbers_text() +
                    " (x " + readable(group.x, 4) + ") lies outside the plotted range.");
  }
  for (const location& place : survey.locations) {
    if (!has_x(place)) {
      notes.push_back("Location " + std::to_string(place.number) +
                      ": x is not a number (asterisks in the file), so it is not marked.");
    }
  }
  return notes;
}

std::vector<double> roots_inside(const plot_frame& frame) {
  std::vector<double> inside;
  for (double root : target_roots()) {
    if (frame.contains_x(root)) inside.push_back(root);
  }
  return inside;
}

}  // namespace

std::string draw_function(const coords_file& survey, function_range range) {
  const plot_frame frame = function_frame(range);
  const std::vector<std::string> notes = function_notes(frame, survey);
  const double notes_top = 555.0;
  const double height = std::max(LEAST_HEIGHT, notes_top + 18.0 * notes.size() + 10.0);
  svg_document svg(WIDTH, height, "The target function f and its real roots");
  svg.text(30.0, 32.0, "The target function f and its real roots", "title");
  svg.text(30.0, 54.0, FORMULA, "subtitle");
  draw_axes(svg, frame, "x", "f(x)");
  draw_curve(svg, frame, range);
  label_placer labels;
  draw_roots(svg, frame, roots_inside(frame), labels);
  draw_locations(svg, frame, survey, labels);
  write_notes(svg, 30.0, notes_top, notes);
  return svg.finish();
}

}  // namespace survey_map
