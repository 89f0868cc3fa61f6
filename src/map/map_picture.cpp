// map_picture.cpp — the map: x runs East, y runs North, one unit is 30 miles. Everything is
// stacked top to bottom (map, insets, table, notes), so the parts cannot run into each other;
// within the map, texts are placed where they are clear of what is already drawn.
//
// Points closer than a marker's reach are drawn as one ring, and an inset shows them at a scale
// of their own. An inset, not a bent scale: the map's distances stay true to the miles walked,
// and the survey's close roots (0.0005 apart beside roots 50 units away) need a magnification
// no single scale could give every part of the map.
#include "map/map_picture.h"

#include <algorithm>
#include <cmath>

#include "map/picture_notes.h"
#include "map/plot_frame.h"
#include "map/svg_document.h"

namespace survey_map {

namespace {

constexpr double MAP_TOP = 90.0;
constexpr double MAP_HEIGHT = 380.0;
constexpr double POINT_RADIUS = 5.0;
constexpr double CLUSTER_RADIUS = 8.0;
// Points nearer than this (in pixels) cannot carry a marker and an arrowhead each.
constexpr double TOO_CLOSE = 26.0;
constexpr double ARROW_GAP = 4.0;  // between an arrow's tip and the marker it points at
constexpr double INSET_WIDTH = 280.0;
constexpr double INSET_HEIGHT = 160.0;
constexpr double INSET_CAPTION = 46.0;
constexpr double INSET_PAD_X = 40.0;
constexpr double INSET_PAD_Y = 26.0;
constexpr int INSETS_PER_ROW = 3;
constexpr double ROW = 20.0;
constexpr double COLUMN_GAP = 18.0;

// Beyond this a coordinate is too large to draw: the map's arithmetic would overflow. The table
// still gives it.
constexpr double LARGEST_DRAWN = 1e300;

bool drawable(double coordinate) {
  return std::fabs(coordinate) <= LARGEST_DRAWN;  // false for not a number too
}

bool has_place(const location& place) {
  return drawable(place.x) && drawable(place.y);
}
double place_y(const location& place) {
  return place.y;
}

// What a panel (the map or an inset) draws for one of its points: a group of locations at one
// place, or a ring standing for a cluster shown in an inset.
struct mark {
  std::vector<std::size_t> groups;  // indices into the groups of the map
  double x = 0.0, y = 0.0;          // pixels
  char inset = 0;                   // the cluster's inset, or 0 for a plain point
};

struct panel {
  plot_frame frame;
  box region;  // where its texts may go
  std::vector<std::size_t> groups;
  std::vector<mark> marks;
  char letter = 0;  // 0 for the map itself
};

// Every finite coordinate and the origin, where the walk's directions are measured from.
plot_frame map_frame(const std::vector<location>& locations) {
  double x_low = 0.0, x_high = 0.0, y_low = 0.0, y_high = 0.0;
  for (const location& place : locations) {
    if (drawable(place.x)) x_low = std::min(x_low, place.x), x_high = std::max(x_high, place.x);
    if (drawable(place.y)) y_low = std::min(y_low, place.y), y_high = std::max(y_high, place.y);
  }
  // A little room round the points, so that none sits on the frame; but y, a distance, is never
  // negative in a survey's file, so without a negative y the map starts at y = 0 (the walk's
  // origin), where the points of the closest roots then sit.
  const double x_room = x_high / 40.0 - x_low / 40.0, y_room = y_high / 40.0 - y_low / 40.0;
  const bool below_zero = y_low < 0.0;
  const double y_bottom = below_zero ? y_low - y_room : 0.0;
  const double y_top = below_zero || y_high > 0.0 ? y_high + y_room : 1.0;
  plot_frame frame{0.0,
                   MAP_TOP,
                   0.0,
                   MAP_HEIGHT,
                   nice_scale(x_low - x_room, x_high + x_room, 8),
                   nice_scale(y_bottom, y_top, 8)};
  frame.left = gutter_edge(frame.y);
  frame.width = PICTURE_WIDTH - PICTURE_MARGIN - frame.left;
  return frame;
}

// An inset's frame maps the cluster's own extent onto it, so its outermost points lie at its
// edges and the cluster necessarily comes apart there.
plot_frame inset_frame(const std::vector<place_group>& groups,
                       const std::vector<std::size_t>& members, double left, double top) {
  double x_low = HUGE_VAL, x_high = -HUGE_VAL, y_low = HUGE_VAL, y_high = -HUGE_VAL;
  for (std::size_t g : members) {
    x_low = std::min(x_low, groups[g].x), x_high = std::max(x_high, groups[g].x);
    y_low = std::min(y_low, groups[g].y), y_high = std::max(y_high, groups[g].y);
  }
  const auto scale = [](double low, double high) {
    axis_scale s;
    s.low = low < high ? low : low - 1.0;
    s.high = low < high ? high : high + 1.0;
    return s;
  };
  return plot_frame{left + INSET_PAD_X,
                    top + INSET_PAD_Y,
                    INSET_WIDTH - 2.0 * INSET_PAD_X,
                    INSET_HEIGHT - 2.0 * INSET_PAD_Y,
                    scale(x_low, x_high),
                    scale(y_low, y_high)};
}

// Single linkage: points that can be reached from each other in steps shorter than TOO_CLOSE.
std::vector<std::vector<std::size_t>> clusters(const std::vector<place_group>& groups,
                                               const panel& view) {
  std::vector<std::vector<std::size_t>> found;
  std::vector<bool> taken(groups.size(), false);
  for (std::size_t seed : view.groups) {
    if (taken[seed]) continue;
    std::vector<std::size_t> cluster = {seed};
    taken[seed] = true;
    for (std::size_t i = 0; i < cluster.size(); ++i) {
      const place_group& from = groups[cluster[i]];
      for (std::size_t other : view.groups) {
        if (taken[other]) continue;
        const double dx = view.frame.px(groups[other].x) - view.frame.px(from.x);
        const double dy = view.frame.py(groups[other].y) - view.frame.py(from.y);
        if (std::hypot(dx, dy) < TOO_CLOSE) {
          taken[other] = true;
          cluster.push_back(other);
        }
      }
    }
    std::sort(cluster.begin(), cluster.end());
    found.push_back(cluster);
  }
  return found;
}

std::string numbers_of(const std::vector<place_group>& groups,
                       const std::vector<std::size_t>& which) {
  std::vector<int> numbers;
  for (std::size_t g : which)
    numbers.insert(numbers.end(), groups[g].numbers.begin(), groups[g].numbers.end());
  std::sort(numbers.begin(), numbers.end());
  return place_group{0.0, 0.0, numbers}.numbers_text();
}

// The map and its insets, each inset made for a cluster of the panel before it.
std::vector<panel> panels(const std::vector<place_group>& groups, const plot_frame& map) {
  std::vector<panel> all;
  std::vector<std::size_t> everything(groups.size());
  for (std::size_t g = 0; g < groups.size(); ++g)
    everything[g] = g;
  all.push_back(panel{map, box{map.left, map.top, map.right(), map.bottom()}, everything, {}, 0});
  const double insets_top = map.bottom() + 70.0 + INSET_CAPTION;
  for (std::size_t p = 0; p < all.size(); ++p) {
    for (const std::vector<std::size_t>& cluster : clusters(groups, all[p])) {
      mark m{cluster, 0.0, 0.0, 0};
      for (std::size_t g : cluster) {
        m.x += all[p].frame.px(groups[g].x) / cluster.size();
        m.y += all[p].frame.py(groups[g].y) / cluster.size();
      }
      if (cluster.size() > 1) {
        const std::size_t n = all.size() - 1;
        const double left = PICTURE_MARGIN + (n % INSETS_PER_ROW) *
                                                 (PICTURE_WIDTH - 2.0 * PICTURE_MARGIN) /
                                                 INSETS_PER_ROW;
        const double top =
            insets_top + (n / INSETS_PER_ROW) * (INSET_HEIGHT + INSET_CAPTION + 20.0);
        m.inset = static_cast<char>('A' + n);
        all.push_back(panel{inset_frame(groups, cluster, left, top),
                            box{left, top, left + INSET_WIDTH, top + INSET_HEIGHT},
                            cluster,
                            {},
                            m.inset});
      }
      all[p].marks.push_back(m);
    }
  }
  return all;
}

const mark* mark_of(const panel& view, std::size_t group) {
  for (const mark& m : view.marks) {
    if (std::find(m.groups.begin(), m.groups.end(), group) != m.groups.end()) return &m;
  }
  return nullptr;
}

double radius_of(const mark& m) {
  return m.inset != 0 ? CLUSTER_RADIUS : POINT_RADIUS;
}

struct leg {
  const mark* from;
  const mark* to;
  bool passed_over;  // locations without a place lie between
};

// The legs of the walk this panel shows: between its marks, in location order.
std::vector<leg> legs(const panel& view, const std::vector<place_group>& groups,
                      const std::vector<location>& locations) {
  const auto group_of = [&](const location& place) {
    for (std::size_t g = 0; g < groups.size(); ++g) {
      if (groups[g].x == place.x && groups[g].y == place.y) return g;
    }
    return groups.size();
  };
  std::vector<leg> found;
  const mark* previous = nullptr;
  bool passed_over = false;
  for (const location& place : locations) {
    if (!has_place(place)) {
      passed_over = previous != nullptr;
      continue;
    }
    const mark* current = mark_of(view, group_of(place));
    if (previous != nullptr && current != nullptr && previous != current) {
      found.push_back(leg{previous, current, passed_over});
    }
    previous = current;
    passed_over = false;
  }
  return found;
}

void draw_walk(svg_document& svg, const std::vector<leg>& walk) {
  for (const leg& l : walk) {
    const double dx = l.to->x - l.from->x, dy = l.to->y - l.from->y;
    const double length = std::hypot(dx, dy);
    const double start = (radius_of(*l.from) + 2.0) / length;
    const double end = 1.0 - (radius_of(*l.to) + 2.0) / length;
    svg.path_line(l.from->x + dx * start, l.from->y + dy * start, l.from->x + dx * end,
                  l.from->y + dy * end, l.passed_over ? "gap" : "walk");
  }
  // The arrowhead goes next to the point reached, or back along the leg where another is there.
  for (const leg& l : walk) {
    const double dx = l.to->x - l.from->x, dy = l.to->y - l.from->y;
    const double length = std::hypot(dx, dy);
    const double first = radius_of(*l.to) + ARROW_GAP;
    double back = first;
    for (; back < length - radius_of(*l.from) - 12.0; back += 5.0) {
      const double tip_x = l.to->x - dx / length * back, tip_y = l.to->y - dy / length * back;
      if (svg.free_of_boxes(svg_document::arrowhead_box(tip_x, tip_y, dx, dy))) break;
    }
    if (back >= length - radius_of(*l.from) - 12.0) back = first;
    svg.arrowhead(l.to->x - dx / length * back, l.to->y - dy / length * back, dx, dy);
  }
}

std::string mark_label(const std::vector<place_group>& groups, const mark& m) {
  const std::string numbers = numbers_of(groups, m.groups);
  return m.inset != 0 ? numbers + " (inset " + std::string(1, m.inset) + ")" : numbers;
}

void draw_labels(svg_document& svg, const panel& view, const std::vector<place_group>& groups) {
  for (const mark& m : view.marks) {
    const std::string text = mark_label(groups, m);
    const std::optional<placement> spot =
        svg.place_near(m.x, m.y, radius_of(m), text, "head", view.region);
    if (spot) {
      svg.place_text(*spot, m.x, m.y, radius_of(m), text, "head");
    } else {
      svg.text(m.x + radius_of(m) + 3.0, m.y - 3.0, text, "head");
    }
  }
}

// Enough decimals that the two ends of an inset's range read apart.
int decimals_apart(double low, double high) {
  int decimals = 4;
  while (decimals < 12 && low != high && readable(low, decimals) == readable(high, decimals))
    ++decimals;
  return decimals;
}

void draw_inset_frame(svg_document& svg, const panel& inset,
                      const std::vector<place_group>& groups) {
  const box& r = inset.region;
  svg.rect(r, "inset");
  svg.text(
      r.left, r.top - 34.0,
      "Inset " + std::string(1, inset.letter) + ": locations " + numbers_of(groups, inset.groups),
      "head");
  double x_low = HUGE_VAL, x_high = -HUGE_VAL, y_low = HUGE_VAL, y_high = -HUGE_VAL;
  for (std::size_t g : inset.groups) {
    x_low = std::min(x_low, groups[g].x), x_high = std::max(x_high, groups[g].x);
    y_low = std::min(y_low, groups[g].y), y_high = std::max(y_high, groups[g].y);
  }
  const int dx = decimals_apart(x_low, x_high), dy = decimals_apart(y_low, y_high);
  svg.text(r.left, r.top - 20.0, "x from " + readable(x_low, dx) + " to " + readable(x_high, dx),
           "small");
  svg.text(r.left, r.top - 6.0, "y from " + readable(y_low, dy) + " to " + readable(y_high, dy),
           "small");
}

void draw_panel(svg_document& svg, const panel& view, const std::vector<place_group>& groups,
                const std::vector<location>& locations) {
  if (view.letter != 0) draw_inset_frame(svg, view, groups);
  for (const mark& m : view.marks)
    svg.circle(m.x, m.y, radius_of(m), m.inset != 0 ? "cluster" : "point");
  draw_walk(svg, legs(view, groups, locations));
  draw_labels(svg, view, groups);
}

// Why a coordinate has no place on the map, or "" when it has.
std::string why_undrawn(double coordinate) {
  if (std::isnan(coordinate)) return "not a number";
  return drawable(coordinate) ? "" : "too large to draw";
}

std::string missing_note(const location& place) {
  const std::string x = why_undrawn(place.x), y = why_undrawn(place.y);
  const std::string which = !x.empty() && !y.empty() && x == y ? "x and y are " + x
                            : !x.empty() && !y.empty()         ? "x is " + x + ", y is " + y
                            : !x.empty()                       ? "x is " + x
                                                               : "y is " + y;
  return "Location " + std::to_string(place.number) + ": " + which +
         (x == "not a number" || y == "not a number" ? " (asterisks in the file)" : "") +
         ", so it has no place on the map.";
}

// A location known in one coordinate only is drawn as a dashed line across the map at that
// coordinate, labelled where there is room beside it.
void draw_missing(svg_document& svg, const plot_frame& frame, const location& place) {
  const bool x_known = drawable(place.x), y_known = drawable(place.y);
  if (!x_known && !y_known) return;
  const std::string label = std::to_string(place.number) + ": " + (x_known ? "y " : "x ") +
                            why_undrawn(x_known ? place.y : place.x);
  const box region{frame.left, frame.top, frame.right(), frame.bottom()};
  double x = 0.0, y = 0.0;
  if (x_known) {
    x = frame.px(place.x), y = frame.top + 12.0;
    svg.guide_line(x, frame.top, x, frame.bottom(), "missing");
  } else {
    x = frame.left + 60.0, y = frame.py(place.y);
    svg.guide_line(frame.left, y, frame.right(), y, "missing");
  }
  if (const std::optional<placement> spot = svg.place_near(x, y, 0.0, label, "note", region)) {
    svg.text(spot->x, spot->baseline, label, "note", "middle");
  }
}

std::string leg_text(const walk_leg& leg) {
  return std::isnan(leg.miles) ? "not a number (" + leg.direction + ")"
                               : readable(leg.miles, 4) + " miles " + leg.direction;
}

// Columns as wide as their widest cell; returns the y below the table.
double draw_table(svg_document& svg, const std::vector<location>& locations, double top) {
  std::vector<std::vector<std::string>> rows = {
      {"Location", "x", "y", "Walk East or West", "Walk North or South"}};
  for (const location& place : locations) {
    rows.push_back({std::to_string(place.number), readable(place.x, 4), readable(place.y, 4),
                    leg_text(place.east_west), leg_text(place.north_south)});
  }
  std::vector<double> widths(rows[0].size(), 0.0);
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c)
      widths[c] = std::max(widths[c], svg_document::text_width(row[c], "head"));
  }
  double y = top;
  svg.text(PICTURE_MARGIN, y, "Coordinates and walking directions", "head");
  y += ROW;
  for (std::size_t r = 0; r < rows.size(); ++r, y += ROW) {
    double x = PICTURE_MARGIN;
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      svg.text(x, y, rows[r][c], r == 0 ? "head" : "");
      x += widths[c] + COLUMN_GAP;
    }
    if (r == 0) svg.line(PICTURE_MARGIN, y + 6.0, x - COLUMN_GAP, y + 6.0, "rule");
  }
  svg.text(PICTURE_MARGIN, y + 4.0, "One unit of x or y is 30 miles.", "small");
  return y + 2.0 * ROW;
}

}  // namespace

picture map_picture(const coords_file& survey, std::string_view name) {
  const std::vector<location>& locations = survey.locations;
  std::vector<std::string> notes = {completeness_note(survey)};
  for (const location& place : locations) {
    if (!has_place(place)) notes.push_back(missing_note(place));
  }
  const std::string title =
      name.empty() ? std::string("Map of the survey") : "Map of the survey: " + std::string(name);
  svg_document svg = titled_picture(
      title,
      {{52.0, std::to_string(locations.size()) + " of " + std::to_string(SURVEY_LOCATIONS) +
                  " locations. x is the truncated root, y is 100 \u00d7 |bisection \u2212 "
                  "secant|."},
       {70.0,
        "Points are numbered by location; the table gives their coordinates. A ring stands for "
        "points shown in an inset."}});
  const plot_frame frame = map_frame(locations);
  draw_axes(svg, frame, "x (East of zero; West below zero)", "y (North)");
  const std::vector<place_group> groups = group_places(locations, has_place, place_y);
  const std::vector<panel> views = panels(groups, frame);
  for (const panel& view : views)
    draw_panel(svg, view, groups, locations);
  for (const location& place : locations) {
    if (!has_place(place)) draw_missing(svg, frame, place);
  }
  double y = frame.bottom() + 70.0;
  if (views.size() > 1) {
    y = views.back().region.bottom + 36.0;
  }
  y = draw_table(svg, locations, y);
  y = write_notes(svg, PICTURE_MARGIN, y, notes);
  return svg.finish(y);
}

std::string draw_map(const coords_file& survey, std::string_view name) {
  return map_picture(survey, name).svg;
}

}  // namespace survey_map
