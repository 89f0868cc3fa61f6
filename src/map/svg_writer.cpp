// svg_writer.cpp — elements written as text, styles given once in the document's head.
#include "map/svg_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>

namespace survey_map {

namespace {

// Replaces the four characters that are special in XML text and in double-quoted attribute values;
// for example, "a<b" becomes "a&lt;b". An apostrophe passes through, since every attribute here is
// written in double quotes.
std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// One element being written: its name, then attributes in the order given. Its text grows by
// appends alone: GCC 12 at -O3 warns (-Wrestrict) on a literal put in front of a temporary string.
class element {
 public:
  using attributes = std::initializer_list<std::pair<std::string_view, std::string>>;
  // The text starts as "<" and the name, and each given attribute is appended in order.
  explicit element(std::string_view name, attributes given = {}) : text_("<") {
    text_ += name;
    for (const auto& [attribute, value] : given)
      set(attribute, value);
  }
  // Appends name="value" with a leading space and the value escaped, then returns the element so
  // that calls can be chained.
  element& set(std::string_view name, std::string_view value) {
    text_ += ' ';
    text_ += name;
    text_ += "=\"";
    text_ += escaped(value);
    text_ += '"';
    return *this;
  }
  // When not wanted, the element is returned unchanged and the attribute is left out altogether.
  element& set_if(bool wanted, std::string_view name, std::string_view value) {
    return wanted ? set(name, value) : *this;
  }
  std::string empty() const { return text_ + "/>\n"; }
  // name is repeated in the closing tag, so it must be the name the element was built with. The
  // content is escaped.
  std::string holding(std::string_view name, std::string_view content) const {
    return text_ + ">" + escaped(content) + "</" + std::string(name) + ">\n";
  }
  // Leaves the element open; the caller appends its children and the closing tag, as document does
  // with "</svg>".
  std::string opened() const { return text_ + ">\n"; }

 private:
  std::string text_;
};

std::string point_list(const std::vector<std::pair<double, double>>& points) {
  std::string list;
  for (const auto& [x, y] : points) {
    if (!list.empty()) list += ' ';
    list += pixels(x);
    list += ',';
    list += pixels(y);
  }
  return list;
}

}  // namespace

std::string pixels(double value) {
  // Far off the canvas is as good as anywhere off it, and keeps every attribute a plain number.
  constexpr double FAR_OFF = 1e7;
  // NaN becomes 0, and infinities become plus or minus 1e7, which %.2f prints well within the
  // buffer.
  value = std::isnan(value) ? 0.0 : std::clamp(value, -FAR_OFF, FAR_OFF);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", value);
  const std::string text = buffer;
  // "-0.00" comes from -0.0 and from any small negative such as -0.004, which rounds to zero.
  return text == "-0.00" ? "0.00" : text;
}

std::string readable(double value, int decimals) {
  if (std::isnan(value)) return "not a number";
  char buffer[64];
  const double magnitude = std::fabs(value);
  // With 2 decimals, 123.456 gives "123.46", while 0.005 falls below 0.01 and gives "5.000e-03";
  // zero always takes the fixed form.
  const bool fixed_fits =
      value == 0.0 || (magnitude >= std::pow(10.0, -decimals) && magnitude < 1e9);
  if (fixed_fits) {
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  } else {
    std::snprintf(buffer, sizeof buffer, "%.3e", value);
  }
  const std::string text = buffer;
  // A result made only of '-', '0' and '.' that starts with '-' loses its sign, so -0.0 reads
  // "0.00".
  return text.find_first_not_of("-0.") == std::string::npos && text[0] == '-' ? text.substr(1)
                                                                              : text;
}

void svg_writer::line(double x1, double y1, double x2, double y2, shape_class style) {
  // Each element's class is the name the theme gives its style.
  body_ += element("line", {{"class", std::string(look_.of(style).name)},
                            {"x1", pixels(x1)},
                            {"y1", pixels(y1)},
                            {"x2", pixels(x2)},
                            {"y2", pixels(y2)}})
               .empty();
}

void svg_writer::rect(double x, double y, double width, double height, shape_class style) {
  body_ += element("rect", {{"class", std::string(look_.of(style).name)},
                            {"x", pixels(x)},
                            {"y", pixels(y)},
                            {"width", pixels(width)},
                            {"height", pixels(height)}})
               .empty();
}

void svg_writer::circle(double x, double y, double radius, shape_class style) {
  body_ += element("circle", {{"class", std::string(look_.of(style).name)},
                              {"cx", pixels(x)},
                              {"cy", pixels(y)},
                              {"r", pixels(radius)}})
               .empty();
}

void svg_writer::polygon(const std::vector<std::pair<double, double>>& corners, shape_class style) {
  // The points string is built first and escaped like every other value.
  body_ += element("polygon")
               .set("class", look_.of(style).name)
               .set("points", point_list(corners))
               .empty();
}

void svg_writer::path(const std::vector<std::pair<double, double>>& points, shape_class style) {
  // Each run of points after a NaN starts again with M. For example, (0,0), (NaN,0), (5,5), (6,6)
  // gives "M0.00,0.00 M5.00,5.00 L6.00,6.00". The leading space is cut off, and an empty or
  // all-NaN list gives an empty d.
  std::string d;
  bool pen_down = false;
  for (const auto& [x, y] : points) {
    if (std::isnan(x) || std::isnan(y)) {
      pen_down = false;
      continue;
    }
    d += (pen_down ? " L" : " M") + pixels(x) + "," + pixels(y);
    pen_down = true;
  }
  body_ += element("path")
               .set("class", look_.of(style).name)
               .set("d", d.substr(d.empty() ? 0 : 1))
               .empty();
}

void svg_writer::text(double x, double y, std::string_view content, text_class style,
                      text_anchor anchor) {
  // Plain text has an empty class name, so it gets no class attribute. The start anchor is left
  // out because it is SVG's default.
  const std::string_view name = look_.of(style).name;
  body_ += element("text")
               .set_if(!name.empty(), "class", name)
               .set("x", pixels(x))
               .set("y", pixels(y))
               .set_if(anchor != text_anchor::start, "text-anchor", anchor_name(anchor))
               .holding("text", content);
}

void svg_writer::rotated_text(double x, double y, std::string_view content, text_class style) {
  // The text is drawn at the origin, then moved to (x, y) and turned -90 degrees, so it reads
  // upward and is centred on that point.
  body_ += element("text")
               .set("class", look_.of(style).name)
               .set("x", "0")
               .set("y", "0")
               .set("text-anchor", "middle")
               .set("transform", "translate(" + pixels(x) + "," + pixels(y) + ") rotate(-90)")
               .holding("text", content);
}

std::string svg_writer::document(double width, double height, std::string_view title) const {
  // Width and height are formatted once and reused in the viewBox, so the two always agree. The
  // white ground is written before the body, so every element lies on top of it. The method is
  // const and can be called again.
  const std::string w = pixels(width), h = pixels(height);
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" +
         element("svg")
             .set("xmlns", "http://www.w3.org/2000/svg")
             .set("width", w)
             .set("height", h)
             .set("viewBox", "0 0 " + w + " " + h)
             .opened() +
         element("title").holding("title", title) + "<style>\n" + look_.style_sheet() +
         "</style>\n" +
         element("rect")
             .set("x", "0")
             .set("y", "0")
             .set("width", w)
             .set("height", h)
             .set("fill", "#fff")
             .empty() +
         body_ + "</svg>\n";
}

}  // namespace survey_map
