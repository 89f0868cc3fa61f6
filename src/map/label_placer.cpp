// label_placer.cpp — label extents estimated from the character count: the renderer's font is
// not known here, and an estimate on the wide side only spaces the labels a little more.
#include "map/label_placer.h"

#include <algorithm>

namespace survey_map {

namespace {

constexpr double CHARACTER_WIDTH = 6.8;
constexpr double LINE_HEIGHT = 14.0;
constexpr int MOST_MOVES = 12;

// Code points, not bytes: the labels may hold multi-byte signs.
double text_width(std::string_view text) {
  const auto continuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
  return CHARACTER_WIDTH *
         static_cast<double>(text.size() - std::count_if(text.begin(), text.end(), continuation));
}

}  // namespace

double label_placer::place(double x, double y, std::string_view text, std::string_view anchor,
                           double step) {
  const double width = text_width(text);
  const double left = anchor == "end" ? x - width : anchor == "middle" ? x - width / 2.0 : x;
  for (int move = 0;; ++move, y += step) {
    const box candidate{left, left + width, y - LINE_HEIGHT + 3.0, y + 3.0};
    const bool clear = std::none_of(taken_.begin(), taken_.end(), [&](const box& b) {
      return candidate.left < b.right && b.left < candidate.right && candidate.top < b.bottom &&
             b.top < candidate.bottom;
    });
    if (clear || move == MOST_MOVES) {
      taken_.push_back(candidate);
      return y;
    }
  }
}

}  // namespace survey_map
