// function_picture.cpp — the curve of f sampled at evenly spaced points, its roots on the axis
// and the survey's locations on the curve.
#include "map/function_picture.h"

#include <algorithm>
#include <cmath>

#include "map/picture_notes.h"
#include "map/picture_title.h"
#include "map/plot_frame.h"
#include "map/svg_document.h"
#include "map/target_function.h"

namespace survey_map {

namespace {

constexpr double LEAST_HEIGHT = 600.0;
constexpr int SAMPLES = 1400;
// The plot sits under the title and the formula, as wide as the picture allows: its left side at
// least far enough in for the y tick labels, its right side clear of the picture's edge by more
// than the margin, so that a label of the last x tick fits.
constexpr double FORMULA_BASELINE = 54.0;
constexpr double PLOT_TOP = 80.0;
constexpr double PLOT_HEIGHT = 400.0;
constexpr double LEAST_PLOT_LEFT = 90.0;
constexpr double PLOT_RIGHT_GAP = 50.0;
constexpr int X_TICKS_WANTED = 10;
constexpr int Y_TICKS_WANTED = 8;
// Notes start below the x axis's labels and title, and never above this.
constexpr double NOTES_TOP = 555.0;
constexpr double NOTES_BELOW_PLOT = 75.0;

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
  axis_scale x = nice_scale(range.from, range.to, X_TICKS_WANTED);
  x.ticks = ticks_within(range.from, range.to, x.step);
  x.low = range.from;
  x.high = range.to;
  plot_frame frame{0.0, PLOT_TOP, 0.0, PLOT_HEIGHT, x, nice_scale(low, high, Y_TICKS_WANTED)};
  frame.left = std::max(LEAST_PLOT_LEFT, gutter_edge(frame.y));
  frame.width = PICTURE_WIDTH - PLOT_RIGHT_GAP - frame.left;
  return frame;
}

// Drawn over the whole range of the frame, broken where f is not finite.
void draw_curve(svg_document& svg, const plot_frame& frame, function_range range) {
  std::vector<std::pair<double, double>> points;
  for (int i = 0; i <= SAMPLES; ++i) {
    const double x = sample_x(range, i);
    const double value = target_function(x);
    points.emplace_back(frame.px(x), std::isfinite(value) ? frame.py(value) : NAN);
  }
  svg.path(points, shape_class::curve);
}

// Roots closer than their markers' width share one marker and one label.
constexpr double ROOT_RADIUS = 4.0;
constexpr double MARKS_APART = 2.0 * ROOT_RADIUS + 6.0;
// A root label without a free spot goes under its marker, clear of the axis.
constexpr double CROWDED_ROOT_LABEL_DROP = 16.0;

std::vector<std::vector<double>> marker_groups(const plot_frame& frame,
                                               const std::vector<double>& sorted) {
  std::vector<std::vector<double>> found;
  for (double value : sorted) {
    if (found.empty() || frame.px(value) - frame.px(found.back().back()) >= MARKS_APART) {
      found.push_back({value});
    } else {
      found.back().push_back(value);
    }
  }
  return found;
}

std::string joined(const std::vector<double>& values) {
  std::string text;
  for (double value : values)
    text += (text.empty() ? "" : ", ") + readable(value, 4);
  return text;
}

double middle_px(const plot_frame& frame, const std::vector<double>& values) {
  return (frame.px(values.front()) + frame.px(values.back())) / 2.0;
}

box inside(const plot_frame& frame) {
  return box{frame.left, frame.top, frame.right(), frame.bottom()};
}

// Root labels go where they are clear of the curve, the axes' labels and each other, joined to
// their marker by a leader line when they had to move away from it.
void draw_root_markers(svg_document& svg, const plot_frame& frame,
                       const std::vector<std::vector<double>>& groups) {
  for (const std::vector<double>& group : groups)
    svg.circle(middle_px(frame, group), frame.py(0.0), ROOT_RADIUS, shape_class::root);
}

// Places the labels in the given order; returns how many found no free spot.
int place_root_labels(svg_document& svg, const plot_frame& frame,
                      const std::vector<std::vector<double>>& groups) {
  int crowded = 0;
  for (const std::vector<double>& group : groups) {
    const std::string text = joined(group);
    const double x = middle_px(frame, group), y = frame.py(0.0);
    if (const auto spot =
            svg.place_near(x, y, ROOT_RADIUS, text, text_class::small_print, inside(frame))) {
      svg.place_text(*spot, x, y, ROOT_RADIUS, text, text_class::small_print);
    } else {
      svg.text(x, y + CROWDED_ROOT_LABEL_DROP, text, text_class::small_print, text_anchor::middle);
      ++crowded;
    }
  }
  return crowded;
}

// From left to right; when that leaves a label without a free spot (roots crowded between the
// axis, the rules of the locations and the frame), from right to left if that leaves fewer.
void draw_root_labels(svg_document& svg, const plot_frame& frame,
                      const std::vector<std::vector<double>>& groups) {
  svg_document forward = svg;
  const int crowded = place_root_labels(forward, frame, groups);
  if (crowded == 0) {
    svg = std::move(forward);
    return;
  }
  svg_document backward = svg;
  const std::vector<std::vector<double>> from_the_right(groups.rbegin(), groups.rend());
  const bool better = place_root_labels(backward, frame, from_the_right) < crowded;
  svg = std::move(better ? backward : forward);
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

// A location is a ring in a row along the top of the frame with a rule down to the curve at its
// x, so that a location at a root does not hide the root's marker. Locations whose rings would
// overlap share one ring, labelled with their numbers, midway between the outermost of them, with
// a rule from it to each; every other ring stays at its own x.
constexpr double RING = 7.0;
// Centres closer than this make the rings' outlines (the stroke reaches a pixel past the radius)
// touch.
constexpr double RINGS_APART = 2.0 * (RING + 1.0);
// The row of rings keeps this far below the frame's top; a ring label without a free spot goes
// above its ring.
constexpr double RING_ROW_GAP = 6.0;
constexpr double CROWDED_RING_LABEL_RISE = 10.0;

struct location_ring {
  double x = 0.0;  // pixels
  std::vector<place_group> members;
  std::string numbers_text() const {
    place_group all;
    for (const place_group& member : members)
      all.numbers.insert(all.numbers.end(), member.numbers.begin(), member.numbers.end());
    std::sort(all.numbers.begin(), all.numbers.end());
    return all.numbers_text();
  }
};

// From left to right, a location joins the ring before it when its own ring would overlap that
// ring where it is drawn.
std::vector<location_ring> location_rings(const plot_frame& frame, std::vector<place_group> shown) {
  // Stable: places at one x keep the file's order, whichever standard library sorts them.
  std::stable_sort(shown.begin(), shown.end(),
                   [](const place_group& a, const place_group& b) { return a.x < b.x; });
  std::vector<location_ring> rings;
  for (const place_group& group : shown) {
    const double x = frame.px(group.x);
    if (rings.empty() || x - rings.back().x >= RINGS_APART) {
      rings.push_back(location_ring{x, {group}});
      continue;
    }
    location_ring& ring = rings.back();
    ring.members.push_back(group);
    ring.x = (frame.px(ring.members.front().x) + x) / 2.0;
  }
  return rings;
}

double ring_row(const plot_frame& frame) {
  return frame.top + RING + RING_ROW_GAP;
}

std::vector<location_ring> draw_location_rings(svg_document& svg, const plot_frame& frame,
                                               const coords_file& survey) {
  std::vector<place_group> shown;
  for (const place_group& group : group_places(survey.locations, has_x, f_at_x)) {
    if (drawable(frame, group)) shown.push_back(group);
  }
  const std::vector<location_ring> rings = location_rings(frame, shown);
  const double y = ring_row(frame);
  for (const location_ring& ring : rings) {
    for (const place_group& member : ring.members)
      svg.guide_line(ring.x, y + RING, frame.px(member.x), frame.py(member.y), shape_class::rule);
    svg.circle(ring.x, y, RING, shape_class::mark);
  }
  return rings;
}

void draw_ring_labels(svg_document& svg, const plot_frame& frame,
                      const std::vector<location_ring>& rings) {
  const double y = ring_row(frame);
  for (const location_ring& ring : rings) {
    const std::string text = ring.numbers_text();
    if (const auto spot = svg.place_near(ring.x, y, RING, text, text_class::head, inside(frame))) {
      svg.place_text(*spot, ring.x, y, RING, text, text_class::head);
    } else {
      svg.text(ring.x, y - CROWDED_RING_LABEL_RISE, text, text_class::head, text_anchor::middle);
    }
  }
}

std::vector<std::string> function_notes(const plot_frame& frame, const coords_file& survey,
                                        roots_shown roots) {
  std::vector<std::string> notes;
  if (!survey.locations.empty()) notes.push_back(completeness_note(survey));
  std::string outside;
  for (double root : roots == roots_shown::marked ? target_roots() : std::vector<double>{}) {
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

// A class's locations: one ring per x (those too close to tell apart share one), labelled with
// how many locations fall there rather than with their numbers, which a class repeats.
std::vector<place_group> class_rings(const plot_frame& frame, const std::vector<double>& xs) {
  std::vector<double> shown;
  for (const double x : xs)
    if (frame.contains_x(x) && std::isfinite(target_function(x))) shown.push_back(x);
  std::sort(shown.begin(), shown.end());
  std::vector<place_group> rings;
  for (const double x : shown) {
    const bool near = !rings.empty() && frame.px(x) - frame.px(rings.back().x) < 2.0 * RING + 4.0;
    if (!near) rings.push_back({x, target_function(x), {}});
    rings.back().numbers.push_back(1);
  }
  return rings;
}

void draw_class_rings(svg_document& svg, const plot_frame& frame,
                      const std::vector<place_group>& rings) {
  const double y = frame.top + RING + 6.0;
  for (const place_group& ring : rings) {
    svg.guide_line(frame.px(ring.x), y + RING, frame.px(ring.x), frame.py(ring.y),
                   shape_class::rule);
    svg.circle(frame.px(ring.x), y, RING, shape_class::mark);
  }
  for (const place_group& ring : rings) {
    const double x = frame.px(ring.x);
    const std::string text = std::to_string(ring.numbers.size());
    if (const auto spot = svg.place_near(x, y, RING, text, text_class::head, inside(frame))) {
      svg.place_text(*spot, x, y, RING, text, text_class::head);
    } else {
      svg.text(x, y - CROWDED_RING_LABEL_RISE, text, text_class::head, text_anchor::middle);
    }
  }
}

std::vector<std::string> class_notes(const plot_frame& frame, const std::vector<double>& xs) {
  std::vector<std::string> notes = {
      "A ring marks where locations of the class fall on f; its number counts them."};
  std::string outside;
  for (double root : target_roots()) {
    if (!frame.contains_x(root)) outside += (outside.empty() ? "" : ", ") + readable(root, 4);
  }
  if (!outside.empty()) notes.push_back("Real roots outside the plotted range: " + outside + ".");
  const auto beyond = std::count_if(xs.begin(), xs.end(), [&](double x) {
    return !frame.contains_x(x) || !std::isfinite(target_function(x));
  });
  if (beyond > 0) {
    notes.push_back(std::to_string(beyond) + (beyond == 1 ? " location lies" : " locations lie") +
                    " outside the plotted range, or has no x.");
  }
  return notes;
}

}  // namespace

picture class_function_picture(const std::vector<double>& xs, function_range range) {
  const plot_frame frame = function_frame(range);
  const std::vector<std::string> notes = class_notes(frame, xs);
  svg_document svg = titled_picture("The class's locations on f and its real roots",
                                    {{FORMULA_BASELINE, std::string(FORMULA)}});
  draw_axes(svg, frame, "x", "f(x)");
  draw_curve(svg, frame, range);
  const std::vector<std::vector<double>> roots = marker_groups(frame, roots_inside(frame));
  draw_root_markers(svg, frame, roots);
  const std::vector<place_group> rings = class_rings(frame, xs);
  draw_root_labels(svg, frame, roots);
  draw_class_rings(svg, frame, rings);
  const double notes_top = std::max(NOTES_TOP, frame.bottom() + NOTES_BELOW_PLOT);
  return svg.finish(std::max(LEAST_HEIGHT, write_notes(svg, PICTURE_MARGIN, notes_top, notes)));
}

picture function_picture(const coords_file& survey, function_range range, roots_shown shown,
                         std::string_view student) {
  const plot_frame frame = function_frame(range);
  const std::vector<std::string> notes = function_notes(frame, survey, shown);
  svg_document svg = titled_picture(
      shown == roots_shown::marked
          ? title_with_name("The target function f and its real roots",
                            "The target function f and its real roots, surveyed by ", student,
                            TITLE_WIDTH)
          : title_with_name("The target function f", "The target function f, surveyed by ", student,
                            TITLE_WIDTH),
      {{FORMULA_BASELINE, std::string(FORMULA)}});
  draw_axes(svg, frame, "x", "f(x)");
  draw_curve(svg, frame, range);
  // Every marker and rule before any label, so that the labels keep clear of all of them.
  const std::vector<std::vector<double>> roots = shown == roots_shown::marked
                                                     ? marker_groups(frame, roots_inside(frame))
                                                     : std::vector<std::vector<double>>{};
  draw_root_markers(svg, frame, roots);
  const std::vector<location_ring> rings = draw_location_rings(svg, frame, survey);
  draw_root_labels(svg, frame, roots);
  draw_ring_labels(svg, frame, rings);
  const double notes_top = std::max(NOTES_TOP, frame.bottom() + NOTES_BELOW_PLOT);
  return svg.finish(std::max(LEAST_HEIGHT, write_notes(svg, PICTURE_MARGIN, notes_top, notes)));
}

std::string draw_function(const coords_file& survey, function_range range, roots_shown roots,
                          std::string_view student) {
  return function_picture(survey, range, roots, student).svg;
}

}  // namespace survey_map
