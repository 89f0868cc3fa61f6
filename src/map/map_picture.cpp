// map_picture.cpp — the map: x runs East, y runs North, one unit is 30 miles.
#include "map/map_picture.h"

#include <algorithm>
#include <cmath>

#include "map/label_placer.h"
#include "map/picture_notes.h"
#include "map/plot_frame.h"
#include "map/svg_document.h"

namespace survey_map {

namespace {

constexpr double WIDTH = 1000.0;
constexpr double LEAST_HEIGHT = 600.0;
constexpr double TABLE_LEFT = 640.0;
constexpr double ROW = 22.0;
constexpr double LABEL_ROOM = 190.0;  // a label wider than the space right of its point turns left

bool has_place(const location& place) {
  return !std::isnan(place.x) && !std::isnan(place.y);
}
double place_y(const location& place) {
  return place.y;
}

// Every finite coordinate and the origin, where the walk's directions are measured from.
plot_frame map_frame(const std::vector<location>& locations) {
  double x_low = 0.0, x_high = 0.0, y_low = 0.0, y_high = 0.0;
  for (const location& place : locations) {
    if (!std::isnan(place.x)) x_low = std::min(x_low, place.x), x_high = std::max(x_high, place.x);
    if (!std::isnan(place.y)) y_low = std::min(y_low, place.y), y_high = std::max(y_high, place.y);
  }
  return plot_frame{
      90.0, 70.0, 500.0, 400.0, nice_scale(x_low, x_high, 8), nice_scale(y_low, y_high, 8)};
}

std::string missing_note(const location& place) {
  const std::string which = std::isnan(place.x) && std::isnan(place.y) ? "x and y are not numbers"
                            : std::isnan(place.x)                      ? "x is not a number"
                                                                       : "y is not a number";
  return "Location " + std::to_string(place.number) + ": " + which +
         " (asterisks in the file), so it has no place on the map.";
}

// A location known in one coordinate only is drawn as a dashed line across the map at that
// coordinate.
void draw_missing(svg_document& svg, const plot_frame& frame, const location& place) {
  const std::string label = std::to_string(place.number) + ": missing";
  if (!std::isnan(place.x)) {
    const double x = frame.px(place.x);
    svg.line(x, frame.top, x, frame.bottom(), "missing");
    const bool turn_left = x > frame.right() - LABEL_ROOM;
    svg.text(turn_left ? x - 4.0 : x + 4.0, frame.top + 14.0, label, "note",
             turn_left ? "end" : "start");
  } else if (!std::isnan(place.y)) {
    const double y = frame.py(place.y);
    svg.line(frame.left, y, frame.right(), y, "missing");
    svg.text(frame.left + 4.0, y - 4.0, label, "note");
  }
}

// From each placed location to the next, in location order; dashed where locations without a
// place were passed over.
void draw_walk(svg_document& svg, const plot_frame& frame, const std::vector<location>& locations) {
  const location* previous = nullptr;
  bool passed_over = false;
  for (const location& place : locations) {
    if (!has_place(place)) {
      passed_over = previous != nullptr;
      continue;
    }
    if (previous != nullptr && (previous->x != place.x || previous->y != place.y)) {
      svg.line(frame.px(previous->x), frame.py(previous->y), frame.px(place.x), frame.py(place.y),
               passed_over ? "gap" : "walk");
    }
    previous = &place;
    passed_over = false;
  }
}

void draw_points(svg_document& svg, const plot_frame& frame,
                 const std::vector<location>& locations) {
  const std::vector<place_group> groups = group_places(locations, has_place, place_y);
  for (const place_group& group : groups)
    svg.circle(frame.px(group.x), frame.py(group.y), 5.0, "point");
  label_placer labels;
  for (const place_group& group : groups) {
    const double x = frame.px(group.x);
    const double y = frame.py(group.y);
    const bool turn_left = x > frame.right() - LABEL_ROOM;
    const bool near_top = y - 8.0 < frame.top + 12.0;
    const std::string text =
        group.numbers_text() + ": x " + readable(group.x, 4) + ", y " + readable(group.y, 4);
    const std::string_view anchor = turn_left ? "end" : "start";
    const double label_x = turn_left ? x - 8.0 : x + 8.0;
    const double label_y =
        labels.place(label_x, near_top ? y + 18.0 : y - 8.0, text, anchor, near_top ? 15.0 : -15.0);
    svg.text(label_x, label_y, text, "", anchor);
  }
}

std::string leg_text(const walk_leg& leg) {
  return std::isnan(leg.miles) ? "not a number, " + leg.direction
                               : readable(leg.miles, 4) + " miles " + leg.direction;
}

double draw_table(svg_document& svg, const std::vector<location>& locations) {
  double y = 80.0;
  svg.text(TABLE_LEFT, y, "Walking directions", "head");
  y += ROW;
  svg.text(TABLE_LEFT, y, "Location", "head");
  svg.text(TABLE_LEFT + 66.0, y, "East or West", "head");
  svg.text(TABLE_LEFT + 196.0, y, "North or South", "head");
  svg.line(TABLE_LEFT, y + 6.0, WIDTH - 20.0, y + 6.0, "rule");
  for (const location& place : locations) {
    y += ROW;
    svg.text(TABLE_LEFT + 25.0, y, std::to_string(place.number), "", "middle");
    svg.text(TABLE_LEFT + 66.0, y, leg_text(place.east_west));
    svg.text(TABLE_LEFT + 196.0, y, leg_text(place.north_south));
  }
  svg.text(TABLE_LEFT, y + 1.5 * ROW, "One unit of x or y is 30 miles.", "small");
  return y + 2.0 * ROW;
}

}  // namespace

std::string draw_map(const coords_file& survey) {
  const std::vector<location>& locations = survey.locations;
  std::vector<std::string> notes = {completeness_note(survey)};
  for (const location& place : locations) {
    if (!has_place(place)) notes.push_back(missing_note(place));
  }
  const double notes_top = 545.0;
  const double height = std::max({LEAST_HEIGHT, notes_top + 18.0 * notes.size() + 10.0,
                                  110.0 + ROW * locations.size() + 2.0 * ROW});
  svg_document svg(WIDTH, height, "Map of the survey");
  svg.text(30.0, 32.0, "Map of the survey", "title");
  svg.text(30.0, 52.0,
           std::to_string(locations.size()) + " of " + std::to_string(SURVEY_LOCATIONS) +
               " locations. x is the truncated root, y is 100 \u00d7 |bisection \u2212 secant|.",
           "subtitle");
  const plot_frame frame = map_frame(locations);
  draw_axes(svg, frame, "x (East of zero; West below zero)", "y (North)");
  for (const location& place : locations) {
    if (!has_place(place)) draw_missing(svg, frame, place);
  }
  draw_walk(svg, frame, locations);
  draw_points(svg, frame, locations);
  draw_table(svg, locations);
  write_notes(svg, 30.0, notes_top, notes);
  return svg.finish();
}

}  // namespace survey_map
