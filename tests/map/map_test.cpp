// map_test.cpp — survey-map's pieces in-process: the coordinate file reader, the roots of f, the
// tick scales, the label placer and the file replacement.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "map/coords_file.h"
#include "map/function_picture.h"
#include "map/map_picture.h"
#include "map/output_file.h"
#include "map/picture_title.h"
#include "map/plot_frame.h"
#include "map/svg_document.h"
#include "map/target_function.h"
#include "map/text_metrics.h"
#include "map_cases.h"
#include "support/private_dir.h"
#include "svg_boxes.h"

namespace survey_map {
namespace {

// The five records of one location as the survey writes them, with the given line end.
std::string location_records(int n, const std::string& x, const std::string& y,
                             const std::string& east_west, const std::string& north_south,
                             const std::string& eol = "\r\n") {
  char number[16];
  std::snprintf(number, sizeof number, "%12d", n);
  return "Location " + std::string(number) + ":" + eol + "x: " + x + eol + "y: " + y + eol + "Go " +
         east_west + eol + "Go " + north_south + eol;
}

const std::string ONE_EAST = "    1.12500000000000     ";
const std::string ONE_Y = "   0.301119776741499     ";
const std::string ONE_GO_EAST = "    33.7500000000000      miles East";
const std::string ONE_GO_NORTH = "    9.03359330224496      miles North";
const std::string STARS = "*************************";

std::string first_location(const std::string& eol = "\r\n") {
  return location_records(1, ONE_EAST, ONE_Y, ONE_GO_EAST, ONE_GO_NORTH, eol);
}

struct field_case {
  const char* field;
  double value;  // NaN: asterisks
  bool valid;
};

TEST(RealField, ReadsEveryFormTheSurveyWrites) {
  const field_case cases[] = {
      {"    1.12500000000000     ", 1.125, true},
      {"   -2.25000000000000     ", -2.25, true},
      {"    0.00000000000000     ", 0.0, true},
      {"   0.500000000000000     ", 0.5, true},
      {"    123456789012346.     ", 123456789012346.0, true},
      {"   0.100000000000000D+016", 1e15, true},
      {"  -0.400000000000000D-002", -0.004, true},
      {"   0.179769313486232D+309", DBL_MAX, true},  // past the largest double when read back
      {"*************************", NAN, true},
      {"    1.125                ", 1.125, true},
      {"    1,12500000000000     ", 0, false},
      {"    1.125E+00            ", 0, false},
      {"   0.1D+16               ", 0, false},
      {"    12                   ", 0, false},
      {"    1.2.3                ", 0, false},
      {"    1 25                 ", 0, false},
      {"************ ************", 0, false},
      {"                         ", 0, false},
      {"    1.12500000000000    ", 0, false},  // 24 columns
  };
  for (const field_case& c : cases) {
    SCOPED_TRACE(c.field);
    const std::optional<double> value = parse_real_field(c.field);
    ASSERT_EQ(value.has_value(), c.valid);
    if (!c.valid) continue;
    if (std::isnan(c.value)) {
      EXPECT_TRUE(std::isnan(*value));
    } else {
      EXPECT_DOUBLE_EQ(*value, c.value);
    }
  }
}

TEST(CoordsFile, ReadsLineEndsOfEitherKindAndALastLineWithoutOne) {
  for (const std::string& text :
       {first_location("\r\n"), first_location("\n"),
        first_location("\n").substr(0, first_location("\n").size() - 1)}) {
    const coords_file file = parse_coords(text);
    ASSERT_FALSE(file.error) << file.error->problem;
    ASSERT_EQ(file.locations.size(), 1u);
    const location& place = file.locations[0];
    EXPECT_EQ(place.number, 1);
    EXPECT_EQ(place.x, 1.125);
    EXPECT_EQ(place.y, 0.301119776741499);
    EXPECT_EQ(place.east_west.miles, 33.75);
    EXPECT_EQ(place.east_west.direction, "East");
    EXPECT_EQ(place.north_south.direction, "North");
  }
}

TEST(CoordsFile, AnEmptyFileOrOneCutAfterAWholeLocationIsAnEarlyEnd) {
  EXPECT_FALSE(parse_coords("").error);
  EXPECT_TRUE(parse_coords("").locations.empty());
  std::string three;
  for (int n = 1; n <= 3; ++n)
    three += location_records(n, ONE_EAST, ONE_Y, ONE_GO_EAST, ONE_GO_NORTH);
  const coords_file file = parse_coords(three);
  ASSERT_FALSE(file.error);
  EXPECT_EQ(file.locations.size(), 3u);
}

TEST(CoordsFile, AsterisksAreNotANumberAndWalkTheNegativeWay) {
  const coords_file file = parse_coords(
      location_records(1, STARS, STARS, STARS + " miles West", STARS + " miles South"));
  ASSERT_FALSE(file.error) << file.error->problem;
  EXPECT_TRUE(std::isnan(file.locations[0].x));
  EXPECT_TRUE(std::isnan(file.locations[0].y));
  EXPECT_TRUE(std::isnan(file.locations[0].north_south.miles));
}

struct malformed_case {
  const char* boundary;
  std::string text;
  int line;
  const char* problem;  // the start of the message
};

TEST(CoordsFile, MalformedFilesNameTheLineAndTheProblem) {
  const std::string one = first_location();
  std::string seven;
  for (int n = 1; n <= 7; ++n)
    seven += location_records(n, ONE_EAST, ONE_Y, ONE_GO_EAST, ONE_GO_NORTH);
  const malformed_case cases[] = {
      {"first line is not a location", "Locatoin           1:\r\n", 1,
       "expected \"Location\" and the location number, found \"Locatoin           1:\""},
      {"location number is not a number",
       location_records(1, ONE_EAST, ONE_Y, ONE_GO_EAST, ONE_GO_NORTH).replace(20, 1, "x"), 1,
       "the location number \"x\" is not a whole number"},
      {"locations out of order",
       one + location_records(3, ONE_EAST, ONE_Y, ONE_GO_EAST, ONE_GO_NORTH), 6,
       "location 3 where location 2 was expected"},
      {"x field is not a number",
       location_records(1, "    1.1x500000000000     ", ONE_Y, ONE_GO_EAST, ONE_GO_NORTH), 2,
       "the x value \"1.1x500000000000\" is neither a number nor asterisks"},
      {"y record missing its prefix",
       location_records(1, ONE_EAST, ONE_Y, ONE_GO_EAST, ONE_GO_NORTH).replace(54, 3, "Y: "), 3,
       "expected \"y: \" and a 25-column y value"},
      {"x record too short", location_records(1, "  1.125", ONE_Y, ONE_GO_EAST, ONE_GO_NORTH), 2,
       "expected \"x: \" and a 25-column x value"},
      {"text after the y field",
       location_records(1, ONE_EAST, ONE_Y + "!", ONE_GO_EAST, ONE_GO_NORTH), 3,
       "text after the y value: \"!\""},
      {"wrong compass word",
       location_records(1, ONE_EAST, ONE_Y, "    33.7500000000000      miles Eats", ONE_GO_NORTH),
       4, "expected \" miles West\" or \" miles East\" after the distance"},
      {"north-south word on the east-west record",
       location_records(1, ONE_EAST, ONE_Y, "    33.7500000000000      miles North", ONE_GO_NORTH),
       4, "expected \" miles West\" or \" miles East\""},
      {"direction against the sign of x",
       location_records(1, ONE_EAST, ONE_Y, "    33.7500000000000      miles West", ONE_GO_NORTH),
       4, "the walk goes West but x calls for East"},
      {"distance is not a number",
       location_records(1, ONE_EAST, ONE_Y, ONE_GO_EAST, "    9.0335933022449-      miles North"),
       5, "the distance \"9.0335933022449-\" is neither a number nor asterisks"},
      {"file ends inside a location", one.substr(0, one.find("Go ")), 4,
       "the file ends inside location 1: its East-West record is missing"},
      {"an empty line between locations", one + "\r\n" + one, 6,
       "expected \"Location\" and the location number, found \"\""},
      {"carriage return inside a line",
       location_records(1, ONE_EAST, ONE_Y, ONE_GO_EAST, ONE_GO_NORTH).replace(5, 1, "\r"), 1,
       "a carriage return in the middle of the line"},
      {"an eighth location",
       seven + location_records(8, ONE_EAST, ONE_Y, ONE_GO_EAST, ONE_GO_NORTH), 36,
       "text after the seventh location, the last a survey writes"},
      {"binary bytes",
       std::string("\x7f"
                   "ELF\x02\x01\x01\0\0",
                   9),
       1, "expected \"Location\" and the location number, found \"?ELF????"},
  };
  for (const malformed_case& c : cases) {
    SCOPED_TRACE(c.boundary);
    const coords_file file = parse_coords(c.text);
    ASSERT_TRUE(file.error);
    EXPECT_EQ(file.error->line, c.line);
    EXPECT_EQ(file.error->problem.substr(0, std::string(c.problem).size()), c.problem)
        << file.error->problem;
    EXPECT_EQ(file.error->problem.find('\n'), std::string::npos);
  }
}

// The real roots of f checked against its definition: f changes sign across each, and a fine
// scan finds no sign change anywhere else in the range where the roots lie.
TEST(TargetFunction, RootsAreExactlyTheSignChangesOfF) {
  const std::vector<double>& roots = target_roots();
  ASSERT_EQ(roots.size(), 8u);
  for (double root : roots) {
    SCOPED_TRACE(root);
    const double step = 1e-9 * std::max(1.0, std::fabs(root));
    EXPECT_LT(target_function(root - step) * target_function(root + step), 0.0);
  }
  int sign_changes = 0;
  double previous = target_function(-10.0);
  for (int i = 1; i <= 7'000'000; ++i) {
    const double value = target_function(-10.0 + i * 1e-5);
    if ((value < 0.0) != (previous < 0.0)) ++sign_changes;
    previous = value;
  }
  EXPECT_EQ(sign_changes, 8);
  // Two of them are the roots of the bell factor 5 exp(-x^2) - 1.
  EXPECT_DOUBLE_EQ(roots[3], -std::sqrt(std::log(5.0)));
  EXPECT_DOUBLE_EQ(roots[4], std::sqrt(std::log(5.0)));
}

TEST(NiceScale, StepsAreRoundAndCoverTheRange) {
  struct scale_case {
    double low, high, step;
  } cases[] = {{-1.2685, 2.5, 0.5}, {0.0, 205.59, 50.0}, {0.0, 0.00943, 0.002},
               {3.0, 3.0, 0.5},     {0.0, 0.0, 0.5},     {-1e308, 1e308, 5e299}};
  for (const scale_case& c : cases) {
    SCOPED_TRACE(c.high);
    const axis_scale scale = nice_scale(c.low, c.high, 8);
    EXPECT_DOUBLE_EQ(scale.step, c.step);
    EXPECT_LE(scale.low, std::max(c.low, -1e300));
    EXPECT_GE(scale.high, std::min(c.high, 1e300));
    EXPECT_GE(scale.ticks.size(), 2u);
    EXPECT_LE(scale.ticks.size(), 41u);
  }
}

// Steps below 1 are whole fractions of a unit: each tick is the double of the decimal it is
// labelled with, and a range that ends on a tick is widened no further than that tick.
TEST(NiceScale, TicksAreTheDecimalsTheyRead) {
  const struct {
    double low, high;
    int wanted;
    double first, last;
    std::size_t count;
  } cases[] = {
      {0.0, 1.1, 11, 0.0, 1.1, 12},    {0.0, 0.3, 6, 0.0, 0.3, 7},
      {-0.7, 0.0, 7, -0.7, 0.0, 8},    {0.6, 1.4, 4, 0.6, 1.4, 5},
      {0.15, 0.35, 4, 0.15, 0.35, 5},  {-1.1, -0.3, 8, -1.1, -0.3, 9},
      {0.0, 205.59, 8, 0.0, 250.0, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.low << " to " << c.high);
    const axis_scale scale = nice_scale(c.low, c.high, c.wanted);
    ASSERT_EQ(scale.ticks.size(), c.count);
    EXPECT_EQ(scale.ticks.front(), c.first);
    EXPECT_EQ(scale.ticks.back(), c.last);
    EXPECT_EQ(scale.low, c.first);
    EXPECT_EQ(scale.high, c.last);
    for (double tick : scale.ticks)
      EXPECT_EQ(tick, std::stod(readable(tick, scale.decimals))) << tick;
  }
}

// The labels under the x axis of the plot of f, left to right.
std::vector<std::string> x_tick_labels(const std::string& svg) {
  const std::vector<testing::svg_element> frames = testing::elements_of(svg, "rect", "frame");
  EXPECT_EQ(frames.size(), 1u);
  if (frames.empty()) return {};
  const double baseline = frames[0].number("y") + frames[0].number("height") + 18.0;
  std::vector<std::string> labels;
  for (const testing::svg_element& text : testing::elements_of(svg, "text", "small")) {
    if (text["text-anchor"] == "middle" && std::fabs(text.number("y") - baseline) < 0.005)
      labels.push_back(text.text);
  }
  return labels;
}

// The x axis of the plot of f is labelled at every tick within the range asked for, both ends
// included when they are ticks.
TEST(FunctionPicture, TheXAxisIsLabelledToBothEndsOfTheRange) {
  const struct {
    double from, to;
    std::vector<std::string> labels;
  } cases[] = {
      {0.0, 0.3, {"0.00", "0.05", "0.10", "0.15", "0.20", "0.25", "0.30"}},
      {0.1, 0.7, {"0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7"}},
      {-0.3, 0.0, {"-0.30", "-0.25", "-0.20", "-0.15", "-0.10", "-0.05", "0.00"}},
      {3.14,
       3.142,
       {"3.1400", "3.1402", "3.1404", "3.1406", "3.1408", "3.1410", "3.1412", "3.1414", "3.1416",
        "3.1418", "3.1420"}},
      {-3.0, -2.9999, {"-3.00000", "-2.99998", "-2.99996", "-2.99994", "-2.99992", "-2.99990"}},
      {-3.5, 3.5, {"-3", "-2", "-1", "0", "1", "2", "3"}},
      {100.0, 200.0, {"100", "110", "120", "130", "140", "150", "160", "170", "180", "190", "200"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "--from " << c.from << " --to " << c.to);
    EXPECT_EQ(x_tick_labels(draw_function(coords_file{}, function_range{c.from, c.to})), c.labels);
  }
}

// Every location in the range is marked by a ring along the top of the plot of f with a rule
// from the ring down to the curve at the location's own x. Rings never overlap, and locations
// share a ring only when their own rings would overlap (their x less than two outlines apart).
TEST(FunctionPicture, EveryLocationHasARingAndARuleAtItsOwnX) {
  // At the default range a unit of x is about 123 pixels.
  const struct {
    const char* name;
    std::vector<double> xs;
  } cases[] = {
      {"17 pixels apart", {3.0, 3.1417}},
      {"15, then 17 pixels apart", {0.0, 0.122, 0.26}},
      {"a chain 10 pixels apart", {-1.0, -0.9186, -0.8372}},
      {"one place twice, one far", {1.2686, 1.2686, -1.2686}},
      {"the README session", {-3.0, -1.6136, -1.6131, -1.2686, 1.2686, 3.1413, 3.1417}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<double, double>> places;
    for (double x : c.xs)
      places.push_back({x, 0.01});
    const coords_file file = parse_coords(testing::coords_of(places));
    ASSERT_FALSE(file.error);
    const std::string svg = draw_function(file, function_range{});
    const testing::svg_element frame = testing::elements_of(svg, "rect", "frame").at(0);
    const auto px = [&](double x) {
      return frame.number("x") + (x + 3.5) / 7.0 * frame.number("width");
    };
    const std::vector<testing::svg_element> rings = testing::elements_of(svg, "circle", "mark");
    const std::vector<testing::svg_element> rules = testing::elements_of(svg, "line", "rule");
    const double outline = 2.0 * (rings.at(0).number("r") + 1.0);
    for (std::size_t i = 0; i < rings.size(); ++i) {
      for (std::size_t j = i + 1; j < rings.size(); ++j)
        EXPECT_GE(std::fabs(rings[i].number("cx") - rings[j].number("cx")), outline - 0.01);
    }
    // The pixels of the locations' x that each ring's rules reach.
    std::vector<std::vector<double>> reached(rings.size());
    for (double x : c.xs) {
      SCOPED_TRACE(x);
      const auto rule = std::find_if(rules.begin(), rules.end(), [&](const auto& line) {
        return std::fabs(line.number("x2") - px(x)) < 0.01;
      });
      ASSERT_TRUE(rule != rules.end()) << "no rule reaches the curve at x";
      const auto ring = std::find_if(rings.begin(), rings.end(), [&](const auto& circle) {
        return circle.number("cx") == rule->number("x1") &&
               circle.number("cy") + circle.number("r") == rule->number("y1");
      });
      ASSERT_TRUE(ring != rings.end()) << "the rule starts at no ring";
      reached[static_cast<std::size_t>(ring - rings.begin())].push_back(px(x));
    }
    for (std::vector<double>& xs : reached) {
      ASSERT_FALSE(xs.empty()) << "a ring without a location";
      std::sort(xs.begin(), xs.end());
      for (std::size_t i = 1; i < xs.size(); ++i)
        EXPECT_LT(xs[i] - xs[i - 1], outline) << "rings apart merged";
    }
    // One label a ring, and each location's number in one of them.
    const std::vector<testing::svg_element> labels = testing::elements_of(svg, "text", "head");
    EXPECT_EQ(labels.size(), rings.size());
    std::string numbers;
    for (const testing::svg_element& label : labels)
      numbers += label.text + ", ";
    for (std::size_t n = 1; n <= c.xs.size(); ++n)
      EXPECT_NE(numbers.find(std::to_string(n) + ","), std::string::npos) << n;
  }
}

// Any bytes of a name become text an SVG can hold: valid UTF-8, no control characters.
TEST(PictureTitle, ANameIsMadePrintable) {
  const std::string bad = "\uFFFD";
  const struct {
    const char* what;
    std::string bytes, shown;
  } cases[] = {
      {"plain", "Ada Lovelace", "Ada Lovelace"},
      {"letters beyond ASCII", "Zo\u00eb \u5c71\u7530 \U0001F600",
       "Zo\u00eb \u5c71\u7530 \U0001F600"},
      {"blank controls inside and around", "\t Ada\nB\r\n", "Ada B"},
      {"nothing but blanks", " \t\n ", ""},
      {"empty", "", ""},
      {"other controls", std::string("A\x01\x1b[31mB\x7f", 9), "A" + bad + bad + "[31mB" + bad},
      {"C1 control", "A\u0085B", "A" + bad + "B"},
      {"a stray continuation byte and a bad lead",
       "A\x80\xff"
       "B",
       "A" + bad + bad + "B"},
      {"overlong", "\xc0\xaf", bad + bad},
      {"surrogate", "\xed\xa0\x80", bad + bad + bad},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", bad + bad + bad + bad},
      {"cut short", "A\xe2\x82", "A" + bad + bad},
      {"a noncharacter XML forbids", "A\uFFFF", "A" + bad},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(printable_name(c.bytes), c.shown);
  }
}

// A name that fits is written whole; a longer one is cut to the longest head that fits with an
// ellipsis, at a character's boundary and without blanks before the ellipsis.
TEST(PictureTitle, ALongNameIsCutToTheWidth) {
  const std::string named = "Map of the survey by ";
  std::string words, wide;
  for (int i = 0; i < 40; ++i)
    words += "Wolfgang Amadeus ";
  for (int i = 0; i < 100; ++i)
    wide += "\u5c71\u7530";
  const std::string ellipsis = "\u2026";
  // Room for "Ada " and the ellipsis, and not for the "L" after them.
  const double to_the_blank = text_width(named + "Ada " + ellipsis, text_class::title) + 1.0;
  const struct {
    const char* what;
    std::string name;
    double width;
    std::string expected;  // "" where the properties below are enough
  } cases[] = {
      {"short", "Ada Lovelace", 940.0, named + "Ada Lovelace"},
      {"no name", "", 940.0, "Map of the survey"},
      {"words", words, 940.0, ""},
      {"wide letters", wide, 940.0, ""},
      {"one long word", std::string(500, 'W'), 940.0, ""},
      {"cut at a blank", "Ada Lovelace", to_the_blank, named + "Ada" + ellipsis},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string title = title_with_name("Map of the survey", named, c.name, c.width);
    if (!c.expected.empty()) {
      EXPECT_EQ(title, c.expected);
    }
    if (c.name.empty()) continue;
    const std::string whole = named + c.name;
    if (text_width(whole, text_class::title) <= c.width) {
      EXPECT_EQ(title, whole);
      continue;
    }
    ASSERT_GE(title.size(), named.size() + ellipsis.size());
    const std::string head =
        title.substr(named.size(), title.size() - named.size() - ellipsis.size());
    EXPECT_EQ(title.substr(title.size() - ellipsis.size()), ellipsis);
    EXPECT_EQ(c.name.substr(0, head.size()), head);
    if (!head.empty()) {
      EXPECT_NE(head.back(), ' ');
    }
    EXPECT_LE(text_width(title, text_class::title), c.width);
    // One character more, after the blanks that were dropped, would not fit.
    std::size_t next = head.size();
    while (c.name[next] == ' ')
      ++next;
    std::size_t length = 1;
    while (next + length < c.name.size() && (c.name[next + length] & 0xC0) == 0x80)
      ++length;
    EXPECT_GT(text_width(named + c.name.substr(0, next + length) + ellipsis, text_class::title),
              c.width);
  }
}

// The name is in the title of both pictures, and in the document's title, escaped; without a
// name, or with one that holds nothing printable, the pictures are those of no name at all.
TEST(PictureTitle, BothPicturesNameTheStudent) {
  const coords_file file = parse_coords(testing::source_file("docs/student-coords.dat"));
  ASSERT_FALSE(file.error);
  const std::string name = "Ada <Lovelace> & \"Co\"";
  for (const bool function : {false, true}) {
    SCOPED_TRACE(function ? "--function" : "the map");
    const auto draw = [&](std::string_view student) {
      return function ? draw_function(file, function_range{}, roots_shown::marked, student)
                      : draw_map(file, student);
    };
    const std::string named = draw(name);
    const std::vector<testing::svg_element> titles = testing::elements_of(named, "text", "title");
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0].text.substr(titles[0].text.size() - name.size()), name);
    EXPECT_EQ(testing::elements_of(named, "title").at(0).text, titles[0].text);
    EXPECT_NE(named.find("&lt;Lovelace&gt; &amp; &quot;Co&quot;"), std::string::npos);
    EXPECT_EQ(draw(" \t\n"), draw(""));
    EXPECT_NE(draw(""), named);
  }
}

// A location without a place is left off, noted, and the walk passes over it dashed; with its
// x known it is also left off the plot of f.
TEST(Pictures, ALocationWithoutAPlaceIsNotedAndPassedOver) {
  const std::string second =
      location_records(2, ONE_EAST, STARS, ONE_GO_EAST, STARS + " miles South");
  const std::string third = location_records(3, "   -1.26850000000000     ", ONE_Y,
                                             "    38.0550000000000      miles West", ONE_GO_NORTH);
  const coords_file file = parse_coords(first_location() + second + third);
  ASSERT_FALSE(file.error) << file.error->problem;
  const std::string map = draw_map(file);
  EXPECT_NE(map.find("Location 2: y is not a number (asterisks in the file)"), std::string::npos);
  EXPECT_NE(map.find("The file ends after location 3 of 7"), std::string::npos);
  EXPECT_NE(map.find("<line class=\"gap\""), std::string::npos);
  EXPECT_EQ(map.find("<line class=\"walk\""), std::string::npos);
  EXPECT_NE(map.find(">not a number (South)</text>"), std::string::npos);

  const coords_file no_x =
      parse_coords(location_records(1, STARS, ONE_Y, STARS + " miles West", ONE_GO_NORTH));
  ASSERT_FALSE(no_x.error);
  EXPECT_NE(draw_function(no_x, function_range{}).find("Location 1: x is not a number"),
            std::string::npos);
}

// A graph for students leaves every root unmarked and unnamed, over a range that holds them all
// and over one that leaves the far root out (which the marked graph lists in a note).
TEST(FunctionPicture, WithoutRootsNamesNone) {
  const coords_file none = parse_coords("");
  for (const function_range range : {function_range{}, function_range{-5.0, 60.0}}) {
    const std::string marked = draw_function(none, range, roots_shown::marked);
    const std::string hidden = draw_function(none, range, roots_shown::hidden);
    int named = 0;
    for (double root : target_roots()) {
      char digits[32];
      std::snprintf(digits, sizeof digits, "%.4f", root);
      if (marked.find(digits) != std::string::npos) ++named;
      EXPECT_EQ(hidden.find(digits), std::string::npos) << digits << " in " << range.to;
      digits[std::string(digits).find('.') + 3] = '\0';  // two decimals: 3.14, -1.61
      EXPECT_EQ(hidden.find(std::string(">") + digits), std::string::npos) << digits;
    }
    EXPECT_GT(named, 0) << "the marked graph names no root over " << range.from << ".." << range.to;
    EXPECT_NE(marked.find("class=\"root\""), std::string::npos);
    EXPECT_EQ(hidden.find("class=\"root\""), std::string::npos);
    EXPECT_EQ(hidden.find("roots"), std::string::npos);
    EXPECT_NE(hidden.find("<path"), std::string::npos) << "no curve drawn";
  }
}

// A student's name goes into the map's title as text (escaped), and the title alone changes;
// without one the picture is the one the tool has always drawn.
TEST(Pictures, ANameGoesIntoTheTitleAsText) {
  const coords_file file = parse_coords(first_location());
  ASSERT_FALSE(file.error) << file.error->problem;
  const std::string plain = draw_map(file);
  EXPECT_EQ(draw_map(file, ""), plain);
  EXPECT_NE(plain.find(">Map of the survey</text>"), std::string::npos);
  const std::string named = draw_map(file, "Zo\u00eb <O'Neil> & co");
  const std::string title = ">Map of the survey by Zo\u00eb &lt;O'Neil&gt; &amp; co</text>";
  ASSERT_NE(named.find(title), std::string::npos) << named.substr(0, 600);
  EXPECT_EQ(named.find("<O'Neil>"), std::string::npos);
  const std::size_t at = plain.find(">Map of the survey</text>");
  EXPECT_EQ(named.substr(named.find(title) + title.size()),
            plain.substr(at + std::string(">Map of the survey</text>").size()));
}

// Every number of a picture has one spelling, so the same file gives the same bytes.
TEST(SvgNumbers, FixedDecimalsAndNoNegativeZero) {
  const struct {
    double value;
    const char* pixels;
    const char* readable;  // four decimals
  } cases[] = {
      {0.0, "0.00", "0.0000"},
      {-0.001, "0.00", "-0.0010"},
      {-0.00004, "0.00", "-4.000e-05"},
      {123.456789, "123.46", "123.4568"},
      {2139.45661231929, "2139.46", "2139.4566"},
      {1e300, "10000000.00", "1.000e+300"},
      {-HUGE_VAL, "-10000000.00", "-inf"},
      {NAN, "0.00", "not a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(pixels(c.value), c.pixels);
    EXPECT_EQ(readable(c.value, 4), c.readable);
  }
}

picture draw_case(const testing::map_case& c) {
  const coords_file file = parse_coords(c.coords);
  EXPECT_FALSE(file.error) << file.error->problem;
  return c.function
             ? function_picture(file, function_range{c.from, c.to}, roots_shown::marked, c.student)
             : map_picture(file, c.student);
}

// Read back from the SVG alone: no two boxes (texts, markers, arrowheads) overlap, no text sits on
// the walk or the curve, the frame or a line through zero, and everything lies inside the picture;
// for every kind of file.
TEST(Layout, NothingCollidesInAnyPicture) {
  for (const testing::map_case& c : testing::map_cases()) {
    SCOPED_TRACE(c.name);
    const picture drawn = draw_case(c);
    const testing::collisions found = testing::count_collisions(testing::read_drawing(drawn.svg));
    std::string examples;
    for (const std::string& e : found.examples)
      examples += "\n  " + e;
    EXPECT_EQ(found.total(), 0) << found.overlapping << " overlapping, " << found.on_lines
                                << " on the walk or curve, " << found.on_axes
                                << " on the axes or frame, " << found.outside << " outside"
                                << examples;
  }
}

// The boxes read back from the SVG are the ones the picture kept while placing: the check above
// measures what the layout meant to draw.
TEST(Layout, TheSvgReadsBackAsTheLayoutPlacedIt) {
  for (const testing::map_case& c : testing::map_cases()) {
    SCOPED_TRACE(c.name);
    const picture drawn = draw_case(c);
    const testing::drawing read = testing::read_drawing(drawn.svg);
    ASSERT_EQ(read.boxes.size(), drawn.boxes.size());
    for (std::size_t i = 0; i < read.boxes.size(); ++i) {
      EXPECT_NEAR(read.boxes[i].left, drawn.boxes[i].area.left, 0.02) << read.boxes[i].what;
      EXPECT_NEAR(read.boxes[i].bottom, drawn.boxes[i].area.bottom, 0.02) << read.boxes[i].what;
      EXPECT_EQ(read.boxes[i].text, drawn.boxes[i].is_text);
    }
    EXPECT_EQ(read.lines.size(), drawn.lines.size());
    EXPECT_EQ(read.width, drawn.width);
  }
}

// The collision count finds what it is meant to find: two labels on one spot, a label on the
// walk, a label on a line through zero or on the frame, a marker past the picture's edge.
TEST(Layout, TheCollisionCountSeesCollisions) {
  const std::string head =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200.00\" height=\"100.00\">\n";
  const struct {
    const char* body;
    int overlapping, on_lines, on_axes, outside;
  } cases[] = {
      {"<text x=\"10.00\" y=\"20.00\">1: x 1.1250</text>\n<text x=\"14.00\" "
       "y=\"24.00\">2</text>\n",
       2, 0, 0, 0},
      {"<line class=\"walk\" x1=\"0.00\" y1=\"50.00\" x2=\"200.00\" y2=\"50.00\"/>\n<text "
       "x=\"50.00\" y=\"54.00\">3</text>\n",
       0, 1, 0, 0},
      {"<line class=\"zero\" x1=\"0.00\" y1=\"50.00\" x2=\"200.00\" y2=\"50.00\"/>\n<text "
       "x=\"50.00\" y=\"54.00\">2, 3 (inset A)</text>\n",
       0, 0, 1, 0},
      {"<rect class=\"frame\" x=\"20.00\" y=\"10.00\" width=\"160.00\" height=\"80.00\"/>\n"
       "<text x=\"150.00\" y=\"94.00\">4</text>\n<text x=\"50.00\" y=\"50.00\">5</text>\n",
       0, 0, 1, 0},
      {"<line class=\"grid\" x1=\"0.00\" y1=\"50.00\" x2=\"200.00\" y2=\"50.00\"/>\n<text "
       "x=\"50.00\" y=\"54.00\">6</text>\n",
       0, 0, 0, 0},
      {"<circle class=\"point\" cx=\"198.00\" cy=\"50.00\" r=\"5.00\"/>\n", 0, 0, 0, 1},
      {"<text class=\"small\" x=\"10.00\" y=\"20.00\">1</text>\n<circle class=\"point\" "
       "cx=\"40.00\" cy=\"50.00\" r=\"5.00\"/>\n",
       0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    const testing::collisions found =
        testing::count_collisions(testing::read_drawing(head + c.body + "</svg>\n"));
    EXPECT_EQ(found.overlapping, c.overlapping);
    EXPECT_EQ(found.on_lines, c.on_lines);
    EXPECT_EQ(found.on_axes, c.on_axes);
    EXPECT_EQ(found.outside, c.outside);
  }
}

// y is a distance: a map without a negative y starts at y = 0, so its line through y = 0 is the
// frame's bottom; one with a negative y keeps room below it.
TEST(Layout, TheMapStartsAtYZeroWhenNoYIsNegative) {
  for (const testing::map_case& c : testing::map_cases()) {
    if (c.function) continue;
    SCOPED_TRACE(c.name);
    const coords_file file = parse_coords(c.coords);
    ASSERT_FALSE(file.error);
    // A y beyond 10^300 is not drawn, so it does not count.
    const bool negative =
        std::any_of(file.locations.begin(), file.locations.end(),
                    [](const location& place) { return place.y < 0.0 && place.y >= -1e300; });
    const testing::drawing read = testing::read_drawing(map_picture(file).svg);
    const auto y_zero = std::find_if(read.zeros.begin(), read.zeros.end(),
                                     [](const testing::line_part& l) { return l.y1 == l.y2; });
    ASSERT_NE(y_zero, read.zeros.end()) << "no line through y = 0";
    if (negative) {
      EXPECT_LT(y_zero->y1, read.frame.bottom);
    } else {
      EXPECT_EQ(y_zero->y1, read.frame.bottom);
    }
  }
}

// Text is measured with the font's own advance widths: digits are all as wide, "W" is wider
// than "i", bold is wider, and a sign outside ASCII is not measured as nothing.
TEST(TextMetrics, WidthsFollowTheFont) {
  EXPECT_NEAR(text_width("0", 2048.0 / 1.08, false), 1303.0, 1e-6);
  EXPECT_EQ(text_width("0123", 12.0, false), text_width("9876", 12.0, false));
  EXPECT_GT(text_width("W", 12.0, false), 2.0 * text_width("i", 12.0, false));
  EXPECT_GT(text_width("Location", 12.0, true), text_width("Location", 12.0, false));
  EXPECT_GT(text_width("\u00d7", 12.0, false), 0.0);
  EXPECT_EQ(text_width("a\u2212b", 12.0, false), text_width("a", 12.0, false) +
                                                     text_width("\u2212", 12.0, false) +
                                                     text_width("b", 12.0, false));
}

// The writer writes the theme it is given: its style sheet, its classes, its measures.
TEST(Theme, APictureIsDrawnInTheThemeItIsGiven) {
  theme look = PICTURE_THEME;
  look.texts[static_cast<std::size_t>(text_class::note)].fill = "#00f";
  look.texts[static_cast<std::size_t>(text_class::title)].size = 36.0;
  look.shapes[static_cast<std::size_t>(shape_class::rule)].name = "line-rule";
  svg_document svg(200.0, "a theme", look);
  svg.text(10.0, 20.0, "a note", text_class::note);
  svg.line(0.0, 0.0, 10.0, 10.0, shape_class::rule);
  EXPECT_EQ(
      svg.text_width("Title", text_class::title),
      2.0 * svg_document(200.0, "the picture's theme").text_width("Title", text_class::title));
  const std::string written = svg.finish(50.0).svg;
  for (const char* part : {".note{font-size:12px;fill:#00f}", ".title{font-size:36px;",
                           "<text class=\"note\" x=\"10.00\"", "<line class=\"line-rule\"",
                           ".line-rule{stroke:#bbb;"}) {
    EXPECT_NE(written.find(part), std::string::npos) << part;
  }
}

class ReplaceFile : public ::testing::Test {
 protected:
  host_fixtures::private_dir made;
  std::filesystem::path dir = made.path();
  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir),
                                                  std::filesystem::directory_iterator()));
  }
};

TEST_F(ReplaceFile, ReplacesTheWholeFileAndLeavesNothingElse) {
  const std::string path = (dir / "map.svg").string();
  std::ofstream(path) << "an older and much longer picture";
  EXPECT_EQ(replace_file(path, "<svg/>\n"), "");
  std::string text;
  EXPECT_EQ(read_file_prefix(path, 100, text), "");
  EXPECT_EQ(text, "<svg/>\n");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(ReplaceFile, AFailureLeavesNoFileBehind) {
  const std::string path = (dir / "missing" / "map.svg").string();
  EXPECT_NE(replace_file(path, "<svg/>\n"), "");
  EXPECT_EQ(entries(), 0u);
  std::string text;
  EXPECT_NE(read_file_prefix(path, 100, text), "");
}

}  // namespace
}  // namespace survey_map
