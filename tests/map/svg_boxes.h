// svg_boxes.h — reads back what a picture of survey-map draws, from its SVG alone (parsed as XML):
// the box of every text (measured with the advance widths of the font the SVG names first, at the
// size and weight of the pictures' style table), marker and arrowhead, the lines of the walk and
// the curve, and the frame and the lines through zero of the axes; and counts what collides.
#pragma once

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <tinyxml2.h>

#include "map/text_metrics.h"
#include "map/text_styles.h"

namespace survey_map::testing {

struct area {
  double left, top, right, bottom;
  std::string what;
  bool text;
};

struct line_part {
  double x1, y1, x2, y2;
};

struct drawing {
  double width = 0.0, height = 0.0;
  std::vector<area> boxes;
  std::vector<line_part> lines;  // walk and curve
  std::vector<line_part> axes;   // the sides of the frame and the lines through zero
  std::vector<line_part> zeros;  // the lines through zero alone
  area frame{0.0, 0.0, 0.0, 0.0, "frame", false};
};

inline double number(const tinyxml2::XMLElement& element, const char* name) {
  return element.DoubleAttribute(name, 0.0);
}

inline std::string attribute(const tinyxml2::XMLElement& element, const char* name) {
  const char* value = element.Attribute(name);
  return value ? value : "";
}

inline area triangle_box(const double corners[3][2], const std::string& what) {
  area a{corners[0][0], corners[0][1], corners[0][0], corners[0][1], what, false};
  for (int i = 1; i < 3; ++i) {
    a.left = std::min(a.left, corners[i][0]), a.right = std::max(a.right, corners[i][0]);
    a.top = std::min(a.top, corners[i][1]), a.bottom = std::max(a.bottom, corners[i][1]);
  }
  return a;
}

// A path's data: "M x,y L x,y ...", the pen lifted at every M.
inline std::vector<line_part> path_parts(const std::string& d) {
  std::vector<line_part> parts;
  std::istringstream in(d);
  std::string token;
  double x = NAN, y = NAN;
  while (in >> token) {
    const bool move = token[0] == 'M';
    const std::size_t comma = token.find(',');
    const double nx = std::stod(token.substr(1, comma - 1)),
                 ny = std::stod(token.substr(comma + 1));
    if (!move && !std::isnan(x)) parts.push_back(line_part{x, y, nx, ny});
    x = nx, y = ny;
  }
  return parts;
}

inline area text_area(const tinyxml2::XMLElement& element) {
  const std::string content = element.GetText() ? element.GetText() : "";
  const text_style& style = PICTURE_THEME.named(attribute(element, "class"));
  const double size = PICTURE_THEME.font_size(style.kind);
  const double width = text_width(content, size, style.bold);
  const std::string transform = attribute(element, "transform");
  if (!transform.empty()) {
    double x = 0.0, y = 0.0;
    std::sscanf(transform.c_str(), "translate(%lf,%lf)", &x, &y);
    return area{x - ASCENT * size, y - width / 2.0,    x + DESCENT * size,
                y + width / 2.0,   "text: " + content, true};
  }
  const std::string anchor = attribute(element, "text-anchor");
  const double x = number(element, "x"), y = number(element, "y");
  const double left = anchor == "end" ? x - width : anchor == "middle" ? x - width / 2.0 : x;
  return area{left, y - ASCENT * size, left + width, y + DESCENT * size, "text: " + content, true};
}

inline void read_element(const tinyxml2::XMLElement& element, drawing& out) {
  const std::string name = element.Name(), style = attribute(element, "class");
  if (name == "text") {
    out.boxes.push_back(text_area(element));
  } else if (name == "circle") {
    const double x = number(element, "cx"), y = number(element, "cy"), r = number(element, "r");
    // With the outline's stroke, which the style sheet keeps within one pixel.
    out.boxes.push_back(area{x - r - 1.0, y - r - 1.0, x + r + 1.0, y + r + 1.0, "marker", false});
  } else if (name == "polygon") {
    double corners[3][2];
    std::sscanf(attribute(element, "points").c_str(), "%lf,%lf %lf,%lf %lf,%lf", &corners[0][0],
                &corners[0][1], &corners[1][0], &corners[1][1], &corners[2][0], &corners[2][1]);
    out.boxes.push_back(triangle_box(corners, "arrowhead"));
  } else if (name == "rect" && style == "frame") {
    const double left = number(element, "x"), top = number(element, "y");
    const double right = left + number(element, "width");
    const double bottom = top + number(element, "height");
    out.frame = area{left, top, right, bottom, "frame", false};
    out.axes.insert(out.axes.end(),
                    {line_part{left, top, right, top}, line_part{right, top, right, bottom},
                     line_part{left, bottom, right, bottom}, line_part{left, top, left, bottom}});
  } else if (name == "line") {
    const line_part l{number(element, "x1"), number(element, "y1"), number(element, "x2"),
                      number(element, "y2")};
    if (style == "zero") out.axes.push_back(l), out.zeros.push_back(l);
    if (style == "walk" || style == "gap") out.lines.push_back(l);
  } else if (name == "path" && style == "curve") {
    for (const line_part& part : path_parts(attribute(element, "d")))
      out.lines.push_back(part);
  }
}

// A picture that is not well-formed XML is a fault of its own, not one with nothing drawn.
inline drawing read_drawing(const std::string& svg) {
  drawing out;
  tinyxml2::XMLDocument document;
  if (document.Parse(svg.c_str(), svg.size()) != tinyxml2::XML_SUCCESS)
    throw std::runtime_error(std::string("the SVG is not well-formed: ") + document.ErrorStr());
  const tinyxml2::XMLElement* root = document.RootElement();
  out.width = number(*root, "width"), out.height = number(*root, "height");
  for (const tinyxml2::XMLElement* element = root->FirstChildElement(); element;
       element = element->NextSiblingElement())
    read_element(*element, out);
  return out;
}

// An element as written: its attributes and its text, for checks on one kind of element.
struct svg_element {
  std::map<std::string, std::string> attributes;
  std::string text;
  double number(const std::string& name) const {
    const auto found = attributes.find(name);
    return found == attributes.end() ? NAN : std::stod(found->second);
  }
  std::string operator[](const std::string& name) const {
    const auto found = attributes.find(name);
    return found == attributes.end() ? "" : found->second;
  }
};

// The elements of the given name (and class, unless it is empty) anywhere in the picture, in
// document order.
inline std::vector<svg_element> elements_of(const std::string& svg, const std::string& name,
                                            const std::string& style = "") {
  tinyxml2::XMLDocument document;
  if (document.Parse(svg.c_str(), svg.size()) != tinyxml2::XML_SUCCESS)
    throw std::runtime_error(std::string("the SVG is not well-formed: ") + document.ErrorStr());
  std::vector<svg_element> found;
  std::vector<const tinyxml2::XMLElement*> pending = {document.RootElement()};
  while (!pending.empty()) {
    const tinyxml2::XMLElement* element = pending.back();
    pending.pop_back();
    for (const tinyxml2::XMLElement* child = element->LastChildElement(); child;
         child = child->PreviousSiblingElement())
      pending.push_back(child);
    if (element->Name() != name || (!style.empty() && attribute(*element, "class") != style))
      continue;
    svg_element e;
    for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a; a = a->Next())
      e.attributes[a->Name()] = a->Value();
    e.text = element->GetText() ? element->GetText() : "";
    found.push_back(e);
  }
  return found;
}

inline bool overlap(const area& a, const area& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Liang-Barsky: does the line pass through the box?
inline bool crosses(const line_part& l, const area& a) {
  double low = 0.0, high = 1.0;
  const double dx = l.x2 - l.x1, dy = l.y2 - l.y1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {l.x1 - a.left, a.right - l.x1, l.y1 - a.top, a.bottom - l.y1};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    p[i] < 0.0 ? low = std::max(low, t) : high = std::min(high, t);
    if (low > high) return false;
  }
  return true;
}

struct collisions {
  int overlapping = 0;  // boxes that overlap another box
  int on_lines = 0;     // texts the walk or the curve runs through
  int on_axes = 0;      // texts the frame or a line through zero runs through
  int outside = 0;      // boxes not wholly inside the picture
  std::vector<std::string> examples;
  int total() const { return overlapping + on_lines + on_axes + outside; }
};

inline collisions count_collisions(const drawing& d) {
  collisions c;
  for (std::size_t i = 0; i < d.boxes.size(); ++i) {
    const area& a = d.boxes[i];
    for (std::size_t j = 0; j < d.boxes.size(); ++j) {
      if (i != j && overlap(a, d.boxes[j])) {
        ++c.overlapping;
        if (c.examples.size() < 6) c.examples.push_back(a.what + " overlaps " + d.boxes[j].what);
        break;
      }
    }
    if (a.text && std::any_of(d.lines.begin(), d.lines.end(),
                              [&](const line_part& l) { return crosses(l, a); })) {
      ++c.on_lines;
      if (c.examples.size() < 6) c.examples.push_back(a.what + " sits on the walk or the curve");
    }
    if (a.text && std::any_of(d.axes.begin(), d.axes.end(),
                              [&](const line_part& l) { return crosses(l, a); })) {
      ++c.on_axes;
      if (c.examples.size() < 6) c.examples.push_back(a.what + " sits on an axis or the frame");
    }
    if (a.left < 0.0 || a.top < 0.0 || a.right > d.width || a.bottom > d.height) {
      ++c.outside;
      if (c.examples.size() < 6) c.examples.push_back(a.what + " outside the picture");
    }
  }
  return c;
}

}  // namespace survey_map::testing
