// label_placer.cpp — rings of candidate spots round the point, the nearest free one wins.
#include "map/label_placer.h"

#include <algorithm>
#include <cmath>

#include "map/text_styles.h"

namespace survey_map {

std::optional<placement> place_near(const obstacle_index& drawn, double width, double x, double y,
                                    double radius, std::string_view content, text_class style,
                                    const box& region, const theme& look) {
  constexpr double RINGS[] = {3.0, 8.0, 16.0, 28.0, 44.0, 64.0, 90.0, 120.0, 160.0, 220.0};
  constexpr int DIRECTIONS = 16;
  constexpr double PI = 3.14159265358979323846;
  const double text_wide = text_width(content, style, look);
  const double size = look.font_size(style);
  const double height = (ASCENT + DESCENT) * size;
  for (double ring : RINGS) {
    for (int k = 0; k < DIRECTIONS; ++k) {
      // Right and up first, then round both ways: labels read best beside their point.
      const int turn = (k + 1) / 2 * (k % 2 == 0 ? 1 : -1);
      // The 16 turns run 0, -1, +1, -2, +2 … +7, -8, so every sixteenth of the circle is tried
      // once, nearest to 45° first.
      const double angle = PI / 4.0 + turn * 2.0 * PI / DIRECTIONS;
      // Pushing the centre out by half the text's width and height keeps the box's near edge past
      // the marker and the ring's gap.
      const double cx = x + std::cos(angle) * (radius + ring + text_wide / 2.0);
      const double cy = y - std::sin(angle) * (radius + ring + height / 2.0);
      const box area{cx - text_wide / 2.0, cy - height / 2.0, cx + text_wide / 2.0,
                     cy + height / 2.0};
      if (!drawn.clear(area, region, width)) continue;
      // Only a spot on the innermost ring counts as beside its point; any farther spot is moved
      // and needs a leader.
      placement spot{cx, area.top + ASCENT * size, area, ring > RINGS[0]};
      const box own{x - radius, y - radius, x + radius, y + radius};
      // The leader may cross the point's own marker but nothing else drawn.
      if (spot.moved && !drawn.leader_free(segment{x, y, cx, cy}, own)) continue;
      return spot;
    }
  }
  // All 160 spots, 10 rings of 16, were blocked.
  return std::nullopt;
}

segment leader_line(const placement& spot, double x, double y, double radius) {
  const double cx = (spot.area.left + spot.area.right) / 2.0;
  const double cy = (spot.area.top + spot.area.bottom) / 2.0;
  const double length = std::hypot(cx - x, cy - y);
  const double half_w = (spot.area.right - spot.area.left) / 2.0;
  const double half_h = (spot.area.bottom - spot.area.top) / 2.0;
  // reach is the distance from the box centre to its edge along the leader; 1e-9 keeps a
  // horizontal or vertical leader from dividing by zero.
  const double reach = std::min(half_w / std::max(std::fabs(cx - x) / length, 1e-9),
                                half_h / std::max(std::fabs(cy - y) / length, 1e-9));
  // For example, with the box centre 30 px right of the point, half_w 10 and radius 5, the line
  // runs from x+6 to x+19.
  const double start = (radius + 1.0) / length, end = 1.0 - (reach + 1.0) / length;
  return segment{x + (cx - x) * start, y + (cy - y) * start, x + (cx - x) * end,
                 y + (cy - y) * end};
}

}  // namespace survey_map
