// svg_document.cpp — elements written as text, styles given once in the document's head.
#include "map/svg_document.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace survey_map {

namespace {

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

// One style sheet for both pictures, so they look alike.
constexpr std::string_view STYLE =
    "<style>\n"
    "text{font-family:sans-serif;font-size:12px;fill:#222}\n"
    ".title{font-size:18px;font-weight:bold}\n"
    ".subtitle{font-size:12px;fill:#444}\n"
    ".small{font-size:11px}\n"
    ".head{font-weight:bold}\n"
    ".note{font-size:12px;fill:#a33}\n"
    ".frame{stroke:#222;stroke-width:1;fill:none}\n"
    ".grid{stroke:#ddd;stroke-width:1}\n"
    ".zero{stroke:#999;stroke-width:1}\n"
    ".tick{stroke:#222;stroke-width:1}\n"
    ".walk{stroke:#2a6;stroke-width:2;fill:none;marker-end:url(#arrow)}\n"
    ".gap{stroke:#2a6;stroke-width:2;fill:none;stroke-dasharray:6 4;marker-end:url(#arrow)}\n"
    ".missing{stroke:#a33;stroke-width:1;stroke-dasharray:4 4}\n"
    ".point{fill:#1a5fb4;stroke:#fff;stroke-width:1}\n"
    ".mark{fill:none;stroke:#1a5fb4;stroke-width:2}\n"
    ".root{fill:#c01c28;stroke:#fff;stroke-width:1}\n"
    ".curve{stroke:#1a5fb4;stroke-width:1.5;fill:none}\n"
    ".rule{stroke:#bbb;stroke-width:1}\n"
    "</style>\n"
    "<defs><marker id=\"arrow\" viewBox=\"0 0 10 10\" refX=\"10\" refY=\"5\" markerWidth=\"7\" "
    "markerHeight=\"7\" orient=\"auto\"><path d=\"M0,0 L10,5 L0,10 z\" fill=\"#2a6\"/></marker>"
    "</defs>\n";

}  // namespace

std::string pixels(double value) {
  // Far off the canvas is as good as anywhere off it, and keeps every attribute a plain number.
  constexpr double FAR_OFF = 1e7;
  value = std::isnan(value) ? 0.0 : std::clamp(value, -FAR_OFF, FAR_OFF);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", value);
  const std::string text = buffer;
  return text == "-0.00" ? "0.00" : text;
}

std::string readable(double value, int decimals) {
  if (std::isnan(value)) return "not a number";
  char buffer[64];
  const double magnitude = std::fabs(value);
  const bool fixed_fits =
      value == 0.0 || (magnitude >= std::pow(10.0, -decimals) && magnitude < 1e9);
  if (fixed_fits) {
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  } else {
    std::snprintf(buffer, sizeof buffer, "%.3e", value);
  }
  const std::string text = buffer;
  return text.find_first_not_of("-0.") == std::string::npos && text[0] == '-' ? text.substr(1)
                                                                              : text;
}

svg_document::svg_document(double width, double height, std::string_view title) {
  out_ =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
      "width=\"" +
      pixels(width) + "\" height=\"" + pixels(height) + "\" viewBox=\"0 0 " + pixels(width) + " " +
      pixels(height) + "\">\n<title>" + escaped(title) + "</title>\n";
  out_ += STYLE;
  out_ += "<rect x=\"0\" y=\"0\" width=\"" + pixels(width) + "\" height=\"" + pixels(height) +
          "\" fill=\"#fff\"/>\n";
}

void svg_document::raw(std::string_view element) {
  out_ += element;
  out_ += '\n';
}

void svg_document::line(double x1, double y1, double x2, double y2, std::string_view style_class) {
  out_ += "<line class=\"" + std::string(style_class) + "\" x1=\"" + pixels(x1) + "\" y1=\"" +
          pixels(y1) + "\" x2=\"" + pixels(x2) + "\" y2=\"" + pixels(y2) + "\"/>\n";
}

void svg_document::circle(double x, double y, double radius, std::string_view style_class) {
  out_ += "<circle class=\"" + std::string(style_class) + "\" cx=\"" + pixels(x) + "\" cy=\"" +
          pixels(y) + "\" r=\"" + pixels(radius) + "\"/>\n";
}

void svg_document::text(double x, double y, std::string_view content, std::string_view style_class,
                        std::string_view anchor) {
  out_ += "<text";
  if (!style_class.empty()) out_ += " class=\"" + std::string(style_class) + "\"";
  out_ += " x=\"" + pixels(x) + "\" y=\"" + pixels(y) + "\"";
  if (anchor != "start") out_ += " text-anchor=\"" + std::string(anchor) + "\"";
  out_ += ">" + escaped(content) + "</text>\n";
}

void svg_document::rotated_text(double x, double y, std::string_view content,
                                std::string_view style_class) {
  out_ += "<text class=\"" + std::string(style_class) +
          "\" x=\"0\" y=\"0\" text-anchor=\"middle\" "
          "transform=\"translate(" +
          pixels(x) + "," + pixels(y) + ") rotate(-90)\">" + escaped(content) + "</text>\n";
}

std::string svg_document::finish() {
  out_ += "</svg>\n";
  return std::move(out_);
}

}  // namespace survey_map
