// label_placer.h — keeps the labels of a picture from printing over each other: a label that
// would overlap an earlier one moves by a fixed step until it is clear.
#pragma once

#include <string_view>
#include <vector>

namespace survey_map {

class label_placer {
 public:
  // Returns the baseline for a 12-pixel label at x (anchored "start", "middle" or "end") that
  // wants the baseline y; step is the move, upward when negative.
  double place(double x, double y, std::string_view text, std::string_view anchor, double step);

 private:
  struct box {
    double left, right, top, bottom;
  };
  std::vector<box> taken_;
};

}  // namespace survey_map
