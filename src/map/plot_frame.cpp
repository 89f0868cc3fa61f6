// plot_frame.cpp — tick steps, data-to-pixel mapping and the drawing of the axes.
#include "map/plot_frame.h"

#include <algorithm>
#include <cmath>

namespace survey_map {

namespace {

// Ranges beyond this are drawn as if they ended here, so the arithmetic of the ticks stays finite.
constexpr double LARGEST_DRAWN = 1e300;
// A range whose ends differ only in their last bits cannot be split into round steps; it gets at
// most this many.
constexpr int MOST_TICKS = 40;

double round_step(double rough) {
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (double multiple : {1.0, 2.0, 5.0}) {
    if (multiple * power >= rough) return multiple * power;
  }
  return 10.0 * power;
}

// A step below 1 is a whole fraction 1/inc of a unit (inc is 2, 5, 10, 20, ...). Ticks are
// i / inc and their indices come from multiplying by inc: both round once, so a tick that is a
// short decimal (0.3) is the double of that decimal and the ends of a range that are ticks are
// found, where i * step and x / step gather the step's own rounding error (6 * 0.05 > 0.3).
// Beyond the double's range of 1 / step, i * step is all there is.
struct tick_grid {
  double step;
  double inc;

  explicit tick_grid(double s) : step(s), inc(std::round(1.0 / s)) {}
  bool fractional() const { return step < 1.0 && std::isfinite(inc) && inc > 0.0; }
  double index(double value) const { return fractional() ? value * inc : value / step; }
  double value(double i) const { return fractional() ? i / inc : i * step; }
};

}  // namespace

axis_scale nice_scale(double low, double high, int wanted_ticks) {
  low = std::clamp(low, -LARGEST_DRAWN, LARGEST_DRAWN);
  high = std::clamp(high, -LARGEST_DRAWN, LARGEST_DRAWN);
  if (high <= low) {
    const double half = low == 0.0 ? 1.0 : std::fabs(low) / 2.0;
    low -= half;
    high += half;
  }
  axis_scale scale;
  scale.step = round_step(high / wanted_ticks - low / wanted_ticks);
  const tick_grid grid(scale.step);
  const double first = std::floor(grid.index(low));
  const double last = std::ceil(grid.index(high));
  scale.low = grid.value(first);
  scale.high = grid.value(last);
  scale.decimals = std::max(0, static_cast<int>(-std::floor(std::log10(scale.step))));
  const double intervals = std::min(last - first, static_cast<double>(MOST_TICKS));
  for (int k = 0; k <= static_cast<int>(intervals); ++k)
    scale.ticks.push_back(grid.value(first + k));
  return scale;
}

std::vector<double> ticks_within(double start, double stop, double step) {
  const tick_grid grid(step);
  const double first = std::ceil(grid.index(start));
  const double last = std::floor(grid.index(stop));
  std::vector<double> ticks;
  for (int k = 0; k <= static_cast<int>(std::min(last - first, static_cast<double>(MOST_TICKS)));
       ++k)
    ticks.push_back(grid.value(first + k));
  return ticks;
}

double plot_frame::px(double value) const {
  return left + (value - x.low) / (x.high - x.low) * width;
}

double plot_frame::py(double value) const {
  return bottom() - (value - y.low) / (y.high - y.low) * height;
}

namespace {

void draw_grid_line(svg_document& svg, double x1, double y1, double x2, double y2, bool zero) {
  if (zero) {
    svg.guide_line(x1, y1, x2, y2, shape_class::zero);
  } else {
    svg.line(x1, y1, x2, y2, shape_class::grid);
  }
}

}  // namespace

double widest_tick_label(const axis_scale& scale) {
  double widest = 0.0;
  for (double tick : scale.ticks)
    widest = std::max(widest, text_width(readable(tick, scale.decimals), text_class::small_print));
  return widest;
}

double gutter_edge(const axis_scale& y) {
  return PICTURE_MARGIN + 14.0 + widest_tick_label(y) + 16.0;
}

svg_document titled_picture(std::string_view title,
                            const std::vector<std::pair<double, std::string>>& subtitles) {
  svg_document svg(PICTURE_WIDTH, title);
  svg.text(PICTURE_MARGIN, 32.0, title, text_class::title);
  for (const auto& [baseline, line] : subtitles)
    svg.text(PICTURE_MARGIN, baseline, line, text_class::subtitle);
  return svg;
}

// A tick label that would run into the one before it (very long numbers) is left out; its grid
// line stays. The lines through zero and the frame are drawn as guides: no text placed later
// (a point's label) may run over them.
void draw_axes(svg_document& svg, const plot_frame& frame, std::string_view x_title,
               std::string_view y_title) {
  const box anywhere{0.0, 0.0, svg.width(), 1e9};
  for (double tick : frame.x.ticks) {
    const double x = frame.px(tick);
    draw_grid_line(svg, x, frame.top, x, frame.bottom(), tick == 0.0);
    svg.line(x, frame.bottom(), x, frame.bottom() + 5.0, shape_class::tick);
    const std::string label = readable(tick, frame.x.decimals);
    if (svg.clear(svg.text_box(x, frame.bottom() + 18.0, label, text_class::small_print,
                               text_anchor::middle),
                  anywhere)) {
      svg.text(x, frame.bottom() + 18.0, label, text_class::small_print, text_anchor::middle);
    }
  }
  for (double tick : frame.y.ticks) {
    const double y = frame.py(tick);
    draw_grid_line(svg, frame.left, y, frame.right(), y, tick == 0.0);
    svg.line(frame.left - 5.0, y, frame.left, y, shape_class::tick);
    const std::string label = readable(tick, frame.y.decimals);
    if (svg.clear(svg.text_box(frame.left - 8.0, y + 4.0, label, text_class::small_print,
                               text_anchor::end),
                  anywhere)) {
      svg.text(frame.left - 8.0, y + 4.0, label, text_class::small_print, text_anchor::end);
    }
  }
  svg.guide_rect(box{frame.left, frame.top, frame.right(), frame.bottom()}, shape_class::frame);
  svg.text(frame.left + frame.width / 2.0, frame.bottom() + 38.0, x_title, text_class::plain,
           text_anchor::middle);
  svg.rotated_text(frame.left - 8.0 - widest_tick_label(frame.y) - 8.0,
                   frame.top + frame.height / 2.0, y_title, text_class::plain);
}

}  // namespace survey_map
