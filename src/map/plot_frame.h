// plot_frame.h — a rectangle of the picture that shows a range of data, with round-numbered
// ticks on both axes.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "map/svg_document.h"

namespace survey_map {

// A data range widened to whole steps of 1, 2 or 5 times a power of ten.
struct axis_scale {
  double low = 0.0;
  double high = 1.0;
  double step = 1.0;
  int decimals = 0;  // enough to tell the tick labels apart
  std::vector<double> ticks;
};

// low <= high, both finite; an empty range is widened around its value.
axis_scale nice_scale(double low, double high, int wanted_ticks);

// The ticks of a scale with the given step that lie in [start, stop], ends included.
std::vector<double> ticks_within(double start, double stop, double step);

struct plot_frame {
  double left = 0.0;
  double top = 0.0;
  double width = 0.0;
  double height = 0.0;
  axis_scale x;
  axis_scale y;

  double right() const { return left + width; }
  double bottom() const { return top + height; }
  double px(double value) const;
  double py(double value) const;
  bool contains_x(double value) const { return value >= x.low && value <= x.high; }
};

// The width of the widest tick label of the scale.
double widest_tick_label(const axis_scale& scale);

// Both pictures are as wide and keep the same margin, so that they look alike.
inline constexpr double PICTURE_WIDTH = 1000.0;
inline constexpr double PICTURE_MARGIN = 30.0;
// A title is written from the left margin and stays within the right one.
inline constexpr double TITLE_WIDTH = PICTURE_WIDTH - 2.0 * PICTURE_MARGIN;

// Where a frame's left side goes so that the y tick labels and the turned y title fit between it
// and the picture's margin.
double gutter_edge(const axis_scale& y);

// A picture begun with its title (also the document's title) at the margin and the lines under
// it, each at its baseline.
svg_document titled_picture(std::string_view title,
                            const std::vector<std::pair<double, std::string>>& subtitles);

// The frame, light grid lines at the ticks, the lines through zero, tick labels and axis titles.
void draw_axes(svg_document& svg, const plot_frame& frame, std::string_view x_title,
               std::string_view y_title);

}  // namespace survey_map
