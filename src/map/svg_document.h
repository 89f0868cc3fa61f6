// svg_document.h — a picture being drawn: its elements go to the SVG writer, and the box of
// every text, marker and arrowhead and the lines of every walk, curve and leader go to the
// obstacle index, so that a picture can place what it adds clear of what is there.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "map/label_placer.h"
#include "map/obstacle_index.h"
#include "map/svg_writer.h"
#include "map/text_styles.h"

namespace survey_map {

struct picture {
  std::string svg;
  double width = 0.0;
  double height = 0.0;
  std::vector<drawn_box> boxes;
  std::vector<segment> lines;  // the walk and the curve
};

class svg_document {
 public:
  svg_document(double width, std::string_view title, const theme& look = PICTURE_THEME);

  double width() const { return width_; }
  void line(double x1, double y1, double x2, double y2, shape_class style);
  // A line no text may sit on: a leg of the walk.
  void path_line(double x1, double y1, double x2, double y2, shape_class style);
  // A line later texts keep clear of (a rule or a dashed line), though not part of the walk.
  void guide_line(double x1, double y1, double x2, double y2, shape_class style);
  // A rectangle texts may overlap (an inset's outline).
  void rect(const box& area, shape_class style);
  // A rectangle whose sides later texts keep clear of (a plot's frame).
  void guide_rect(const box& area, shape_class style);
  // A polyline no text may sit on (the curve); a NaN point lifts the pen.
  void path(const std::vector<std::pair<double, double>>& points, shape_class style);
  // A marker, kept clear of every other box.
  void circle(double x, double y, double radius, shape_class style);
  // A filled triangle with its tip at (x, y) pointing along (dx, dy).
  void arrowhead(double x, double y, double dx, double dy);
  void text(double x, double y, std::string_view content, text_class style = text_class::plain,
            text_anchor anchor = text_anchor::start);
  void rotated_text(double x, double y, std::string_view content, text_class style);

  // The box text would take with its baseline at y.
  box text_box(double x, double y, std::string_view content, text_class style,
               text_anchor anchor) const;
  double text_width(std::string_view content, text_class style) const;
  // Free: inside the picture's width and within region, clear of every box and line so far.
  bool clear(const box& area, const box& region) const;
  // Clear of every box so far (lines aside: an arrowhead sits on its own).
  bool free_of_boxes(const box& area) const;
  // The box of an arrowhead with its tip at (x, y) pointing along (dx, dy).
  static box arrowhead_box(double x, double y, double dx, double dy);
  // A spot for text near (x, y) clear of everything, trying rings ever farther from the point
  // (whose marker has the given radius); nothing when region holds no free spot.
  std::optional<placement> place_near(double x, double y, double radius, std::string_view content,
                                      text_class style, const box& region) const;
  // Writes text at a spot from place_near, with a leader line from the point when it moved.
  void place_text(const placement& spot, double x, double y, double radius,
                  std::string_view content, text_class style);

  // Closes the document at the given height and hands over the picture.
  picture finish(double height);

 private:
  double width_;
  std::string title_;
  theme look_;
  svg_writer writer_;
  obstacle_index drawn_;
};

}  // namespace survey_map
