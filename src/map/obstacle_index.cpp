// obstacle_index.cpp — plain lists searched in full: a picture holds a few hundred items.
#include "map/obstacle_index.h"

#include <algorithm>

namespace survey_map {

// Strict comparisons: boxes that only share an edge, such as right 10 against left 10, do not
// overlap.
bool box::overlaps(const box& other) const {
  return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
}

// Inclusive, so a box equal to outer counts as within it.
bool box::within(const box& outer) const {
  return left >= outer.left && right <= outer.right && top >= outer.top && bottom <= outer.bottom;
}

// Liang-Barsky: the part of the line inside the box is empty or not.
bool segment::crosses(const box& area) const {
  // low and high bound the part of the line still inside the box, as fractions of the way from
  // (x1,y1) to (x2,y2).
  double low = 0.0, high = 1.0;
  const double dx = x2 - x1, dy = y2 - y1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x1 - area.left, area.right - x1, y1 - area.top, area.bottom - y1};
  for (int i = 0; i < 4; ++i) {
    // The line runs parallel to this edge: it lies wholly outside if its start is beyond the edge,
    // and otherwise the edge clips nothing.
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
    // Equal bounds still count, so a line that only touches a corner crosses the box.
    if (low > high) return false;
  }
  return true;
}

box grown(const box& area, double by) {
  return box{area.left - by, area.top - by, area.right + by, area.bottom + by};
}

void obstacle_index::add_box(const box& area, std::string what, bool is_text) {
  boxes_.push_back(drawn_box{area, std::move(what), is_text});
}

bool obstacle_index::clear(const box& area, const box& region, double width) const {
  if (area.left < 0.0 || area.right > width || !area.within(region)) return false;
  // Lines must stay AIR away from the text, and free_of_boxes gives boxes the same spacing.
  const box spaced = grown(area, AIR);
  const auto hit = [&](const segment& line) { return line.crosses(spaced); };
  return free_of_boxes(area) && std::none_of(paths_.begin(), paths_.end(), hit) &&
         std::none_of(guides_.begin(), guides_.end(), hit);
}

bool obstacle_index::free_of_boxes(const box& area) const {
  const box spaced = grown(area, AIR);
  return std::none_of(boxes_.begin(), boxes_.end(),
                      [&](const drawn_box& drawn) { return drawn.area.overlaps(spaced); });
}

bool obstacle_index::leader_free(const segment& leader, const box& own) const {
  return std::none_of(boxes_.begin(), boxes_.end(), [&](const drawn_box& d) {
    // Boxes near its own start are skipped, so a leader may leave the marker it labels.
    return !d.area.overlaps(grown(own, AIR)) && leader.crosses(d.area);
  });
}

}  // namespace survey_map
