// label_placer.h — where a point's label goes: the nearest spot clear of everything drawn, and
// the leader line that ties a label moved away back to its point.
#pragma once

#include <optional>
#include <string_view>

#include "map/obstacle_index.h"
#include "map/text_styles.h"

namespace survey_map {

// A text placed by place_near: where to write it, anchored "middle".
struct placement {
  double x = 0.0, baseline = 0.0;
  box area;
  bool moved = false;  // away from its point: it gets a leader line
};

// A spot for text near (x, y) clear of everything in drawn and inside [0, width], trying rings
// ever farther from the point (whose marker has the given radius); nothing when region holds no
// free spot.
std::optional<placement> place_near(const obstacle_index& drawn, double width, double x, double y,
                                    double radius, std::string_view content, text_class style,
                                    const box& region, const theme& look = PICTURE_THEME);

// The leader of a moved label: from the marker's edge to the text's box.
segment leader_line(const placement& spot, double x, double y, double radius);

}  // namespace survey_map
