// map_cases.h — the coordinate files and ranges that survey-map's layout must draw without
// collisions: every kind of file the survey can write, and the ranges of the plot of f.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace survey_map::testing {

inline std::string source_file(const std::string& relative) {
  std::ifstream in(std::string(SURVEY_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A 25-column field as the survey writes it: fixed form while it fits, else a D exponent; not a
// number or too large for the field: asterisks.
inline std::string field(double value) {
  if (!std::isfinite(value)) return std::string(25, '*');
  char text[96];
  const double magnitude = std::fabs(value);
  if (magnitude != 0.0 && (magnitude >= 1e15 || magnitude < 0.1)) {
    char digits[48];
    std::snprintf(digits, sizeof digits, "%.14e", magnitude);  // d.dddddddddddddde+xxx
    const std::string mantissa = std::string(1, digits[0]) + std::string(digits + 2, 14);
    std::snprintf(text, sizeof text, "%s0.%sD%+04d", value < 0 ? "-" : "", mantissa.c_str(),
                  std::atoi(digits + 17) + 1);
    const std::string out = text;
    return std::string(25 - std::min<std::size_t>(25, out.size()), ' ') + out;
  }
  const int whole = magnitude < 1.0 ? 1 : static_cast<int>(std::floor(std::log10(magnitude))) + 1;
  std::snprintf(text, sizeof text, "%#.*f", std::max(0, 15 - whole), value);
  std::string out = "   " + std::string(text);
  return out + std::string(25 - std::min<std::size_t>(25, out.size()), ' ');
}

// Locations at the given places, walking 30 miles per unit the way the survey does.
inline std::string coords_of(const std::vector<std::pair<double, double>>& places) {
  std::string text;
  for (std::size_t i = 0; i < places.size(); ++i) {
    const auto [x, y] = places[i];
    char head[48];
    std::snprintf(head, sizeof head, "Location %12zu:\r\n", i + 1);
    const bool west = std::isnan(x) || x < 0.0, south = std::isnan(y) || y < 0.0;
    text += head;
    text += "x: " + field(x) + "\r\ny: " + field(y) + "\r\n";
    text += "Go " + field(30.0 * std::fabs(x)) + " miles " + (west ? "West" : "East") + "\r\n";
    text += "Go " + field(30.0 * std::fabs(y)) + " miles " + (south ? "South" : "North") + "\r\n";
  }
  return text;
}

// The first n locations of a file (a run that ended after them).
inline std::string first_locations(const std::string& coords, int n) {
  std::size_t at = 0;
  for (int line = 0; line < 5 * n && at != std::string::npos; ++line)
    at = coords.find('\n', at) + 1;
  return coords.substr(0, at);
}

struct map_case {
  std::string name;
  std::string coords;
  bool function = false;
  double from = -3.5, to = 3.5;
  std::string student = {};  // --name
};

inline std::vector<map_case> map_cases() {
  const std::string readme = source_file("docs/student-coords.dat");
  const std::string outlier = source_file("tests/map/golden/outlier_session.coords");
  const double nan = NAN;
  std::vector<map_case> cases;
  for (int n = 0; n <= 7; ++n)
    cases.push_back({"README session, first " + std::to_string(n), first_locations(readme, n)});
  cases.push_back({"outlier session (54.3656)", outlier});
  cases.push_back({"early-ended run", source_file("tests/map/golden/early_end_session.coords")});
  cases.push_back({"missing locations", coords_of({{1.125, 0.3},
                                                   {nan, 0.5},
                                                   {-1.2686, nan},
                                                   {nan, nan},
                                                   {nan, 0.5},
                                                   {-1.2686, nan},
                                                   {3.1413, 0.0028}})});
  cases.push_back(
      {"every location missing",
       coords_of(
           {{nan, nan}, {nan, nan}, {nan, 1.0}, {2.0, nan}, {nan, nan}, {nan, nan}, {nan, nan}})});
  cases.push_back({"asterisk distances and huge values", coords_of({{1.0, 2.0},
                                                                    {1.7e308, 1.0},
                                                                    {-1.7e308, -3.0e300},
                                                                    {0.5, 1e-300},
                                                                    {2.0, 1e20},
                                                                    {-4.0, 0.0},
                                                                    {1.0, 2.0}})});
  cases.push_back(
      {"all points equal", coords_of(std::vector<std::pair<double, double>>(7, {3.1417, 0.0043}))});
  std::vector<std::pair<double, double>> close, line;
  for (int i = 0; i < 7; ++i) {
    close.push_back({1.0 + 0.0001 * i, 0.5 + 0.0001 * ((i * 3) % 7)});
    line.push_back({-2.0 + 0.0001 * i, 0.25});
  }
  cases.push_back({"points 0.0001 apart", coords_of(close)});
  cases.push_back({"points 0.0001 apart in a row", coords_of(line)});
  cases.push_back({"two places visited in turn", coords_of({{1.0, 1.0},
                                                            {2.0, 2.0},
                                                            {1.0, 1.0},
                                                            {2.0, 2.0},
                                                            {1.0, 1.0},
                                                            {1.00001, 1.0},
                                                            {2.0, 2.0}})});
  const std::pair<double, double> ranges[] = {{-3.5, 3.5},     {-5.0, 60.0},    {-1.7, -1.5},
                                              {3.14, 3.142},   {-500.0, 500.0}, {100.0, 200.0},
                                              {-3.0, -2.9999}, {50.0, 60.0}};
  for (const auto& [from, to] : ranges) {
    char name[96];
    std::snprintf(name, sizeof name, "--function --from %g --to %g", from, to);
    cases.push_back({std::string(name) + ", README session", readme, true, from, to});
    cases.push_back({std::string(name) + ", outlier session", outlier, true, from, to});
  }
  cases.push_back({"--function, no file", "", true});
  // Names in the title: markup, bytes that are no text, and names far longer than the title.
  std::string long_name, wide_name;
  for (int i = 0; i < 40; ++i)
    long_name += "Wolfgang Amadeus ";
  for (int i = 0; i < 100; ++i)
    wide_name += "\u5c71\u7530\u592a\u90ce";
  cases.push_back({"a name with markup and stray bytes", readme, false, -3.5, 3.5,
                   "Ada <Lovelace> & \"Co\" \x01\xff\xc0\x80"});
  cases.push_back({"a long name", readme, false, -3.5, 3.5, long_name});
  cases.push_back({"--function, a long name of wide letters", readme, true, -3.5, 3.5, wide_name});
  cases.push_back(
      {"--function, a long name without blanks", "", true, -3.5, 3.5, std::string(500, 'W')});
  return cases;
}

// A field's text right-aligned in its 25 columns.
inline std::string right_aligned(const std::string& text) {
  return std::string(25 - std::min<std::size_t>(25, text.size()), ' ') + text;
}

// A random real of the survey's forms: a sign, up to 24 digits with a point anywhere among them,
// and, in half of them, a D exponent, often near the ends of the double's range.
inline std::string random_real(std::mt19937_64& random) {
  // The engine's own numbers, not a distribution's: the same cases from every standard library.
  const auto below = [&random](std::uint64_t n) { return static_cast<int>(random() % n); };
  const bool negative = below(2) == 0, with_exponent = below(2) == 0;
  const int room = 25 - (negative ? 1 : 0) - 1 - (with_exponent ? 5 : 0);
  const int digits = 1 + below(static_cast<std::uint64_t>(room));
  std::string text = negative ? "-" : "";
  const int point = below(static_cast<std::uint64_t>(digits) + 1);
  for (int i = 0; i < digits; ++i) {
    if (i == point) text += '.';
    // Runs of nines and zeros make the carries and the near-ties.
    const int kind = below(4);
    text += static_cast<char>('0' + (kind == 0 ? 0 : kind == 1 ? 9 : below(10)));
  }
  if (point == digits) text += '.';
  if (with_exponent) {
    const int ranges[][2] = {{-999, 999}, {-345, -290}, {290, 320}, {-20, 20}};
    const auto& range = ranges[below(4)];
    const int power = range[0] + below(static_cast<std::uint64_t>(range[1] - range[0] + 1));
    char exponent[8];
    std::snprintf(exponent, sizeof exponent, "D%+04d", power);
    text += exponent;
  }
  return text;
}

// Whole files of random reals in every field (asterisks now and then), drawn as maps and as plots
// of f: the numbers the reader must read alike on every build. The walks go the way the C
// library's own reading of each coordinate calls for.
inline std::vector<map_case> random_number_cases(int count, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  const auto real = [&random] {
    return random() % 16 == 0 ? std::string(25, '*') : right_aligned(random_real(random));
  };
  const auto goes_negative = [](const std::string& field) {
    if (field[0] == '*') return true;
    std::string text = field;
    for (char& c : text)
      if (c == 'D') c = 'e';
    return std::strtod(text.c_str(), nullptr) < 0.0;
  };
  std::vector<map_case> cases;
  for (int n = 0; n < count; ++n) {
    std::string text;
    for (int i = 1; i <= 7; ++i) {
      char head[48];
      std::snprintf(head, sizeof head, "Location %12d:\r\n", i);
      const std::string x = real(), y = real();
      text += head;
      text += "x: " + x + "\r\ny: " + y + "\r\n";
      text += "Go " + real() + " miles " + (goes_negative(x) ? "West" : "East") + "\r\n";
      text += "Go " + real() + " miles " + (goes_negative(y) ? "South" : "North") + "\r\n";
    }
    cases.push_back({"random reals " + std::to_string(n), text, n % 2 == 1});
  }
  return cases;
}

}  // namespace survey_map::testing
