// obstacle_index.h — what a picture has drawn so far, as far as a text placed later must keep
// clear of it: the boxes of texts, markers and arrowheads, the lines of the walk and the curve,
// and the guides (leaders, rules, axes and frames).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace survey_map {

struct box {
  double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
  bool overlaps(const box& other) const;
  bool within(const box& outer) const;
};

struct segment {
  double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
  bool crosses(const box& area) const;
};

// What a picture drew, for checking it: the boxes of everything that must stay apart and the
// lines no text may sit on.
struct drawn_box {
  box area;
  std::string what;  // "text: ...", "marker", "arrowhead"
  bool is_text = false;
};

// Texts, markers and arrowheads keep this much air between them.
inline constexpr double AIR = 1.5;

box grown(const box& area, double by);

class obstacle_index {
 public:
  void add_box(const box& area, std::string what, bool is_text);
  // A line no text may sit on: a leg of the walk or a piece of the curve.
  void add_path(const segment& line) { paths_.push_back(line); }
  // A line later texts keep clear of, though not part of the walk.
  void add_guide(const segment& line) { guides_.push_back(line); }

  // Inside [0, width] and within region, clear of every box and line so far.
  bool clear(const box& area, const box& region, double width) const;
  // Clear of every box so far (lines aside).
  bool free_of_boxes(const box& area) const;
  // No box but those near the point it starts from lies on the line.
  bool leader_free(const segment& leader, const box& own) const;

  std::vector<drawn_box> take_boxes() { return std::move(boxes_); }
  std::vector<segment> take_paths() { return std::move(paths_); }

 private:
  std::vector<drawn_box> boxes_;
  std::vector<segment> paths_;
  std::vector<segment> guides_;
};

}  // namespace survey_map
