// roots.cpp — which root a location surveys, and the y its right answers give.
#include "check/roots.h"

#include <cmath>

#include "check/in_process_run.h"
#include "check/records.h"

namespace survey_check {

namespace {

constexpr double NEAR_ENOUGH = 0.0002;

// The y records of a session answered with the right answers of roots [first, first + count).
void replay_right_answers(std::size_t first, std::size_t count, std::array<std::string, 8>& into) {
  std::string answers;
  for (std::size_t r = first; r < first + count; ++r)
    answers += ROOTS[r].right;
  in_process_run replay(answers);
  replay.run();
  const std::vector<std::string> lines = record_lines(replay.coords().value_or(""));
  for (std::size_t r = 0; r < count && 5 * r + 2 < lines.size(); ++r)
    into[first + r] = lines[5 * r + 2];
}

}  // namespace

int root_surveyed(double x) {
  for (std::size_t r = 0; r < ROOTS.size(); ++r)
    if (std::fabs(x - ROOTS[r].value) <= NEAR_ENOUGH) return static_cast<int>(r);
  return -1;
}

// A session has seven locations: the first seven roots in one, the eighth in a session of its
// own that ends after it.
const std::array<std::string, 8>& right_y_records() {
  static const std::array<std::string, 8> records = [] {
    std::array<std::string, 8> found;
    replay_right_answers(0, 7, found);
    replay_right_answers(7, 1, found);
    return found;
  }();
  return records;
}

}  // namespace survey_check
