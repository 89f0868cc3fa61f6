// coords_file.cpp — the coordinate file's records, checked one line at a time.
#include "map/coords_file.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "map/decimal_real.h"
#include "textio/fields/real_field.h"

namespace survey_map {

namespace {

constexpr std::size_t REAL_FIELD = textio::real_field_width;
constexpr std::size_t INTEGER_FIELD = textio::integer_field_width;
constexpr std::string_view LOCATION_PREFIX = "Location ";

// Thrown by the readers below and caught only in parse_coords, which records it with the current
// line_number.
struct failure {
  std::string problem;
};

// A short, printable excerpt of a line for a one-line message.
std::string quoted(std::string_view line) {
  constexpr std::size_t LONGEST = 40;
  std::string out = "\"";
  // At most 40 characters are shown, each outside space to tilde as '?', with "..." added when the
  // line is longer.
  for (char c : line.substr(0, LONGEST)) {
    const bool printable = c >= ' ' && c <= '~';
    out += printable ? c : '?';
  }
  if (line.size() > LONGEST) out += "...";
  return out + "\"";
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ')
    s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ')
    s.remove_suffix(1);
  return s;
}

// Digits with one point, and perhaps a D exponent of a sign and three digits: the forms the survey
// writes, and no other.
bool well_formed_real(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  std::size_t digits = 0;
  bool point = false;
  for (; i < text.size() && (is_digit(text[i]) || text[i] == '.'); ++i) {
    if (text[i] == '.') {
      if (point) return false;
      point = true;
    } else {
      ++digits;
    }
  }
  // At least one digit and exactly one point are required: "12." and ".5" pass, "12" and "." fail.
  if (digits == 0 || !point) return false;
  if (i == text.size()) return true;
  // An exponent is exactly D, a sign and three digits, ending the text: "1.5D+003" passes,
  // "1.5E+003" and "1.5D+03" fail.
  if (text[i] != 'D' || text.size() - i != 5) return false;
  const char sign = text[i + 1];
  return (sign == '+' || sign == '-') && is_digit(text[i + 2]) && is_digit(text[i + 3]) &&
         is_digit(text[i + 4]);
}

// A well-formed real as its sign, its digits without the point and the power of ten they scale by.
struct decimal_parts {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

decimal_parts decimal_parts_of(std::string_view text) {
  decimal_parts parts;
  // Expects text that well_formed_real accepted: front(), the point and the three exponent digits
  // are assumed present.
  parts.negative = text.front() == '-';
  if (parts.negative) text.remove_prefix(1);
  const std::size_t d = text.find('D');
  const std::string_view mantissa = text.substr(0, d);
  for (const char c : mantissa) {
    if (c != '.') parts.digits += c;
  }
  // Each digit after the point lowers the exponent: "-12.50D-003" gives digits 1250, −2 from the
  // mantissa and −3 more, so 1250 × 10^−5, negated, is −0.0125.
  parts.exponent = -static_cast<int>(mantissa.size() - 1 - mantissa.find('.'));
  if (d != std::string_view::npos) {
    const std::string_view power = text.substr(d + 2);
    const int magnitude = (power[0] - '0') * 100 + (power[1] - '0') * 10 + (power[2] - '0');
    parts.exponent += text[d + 1] == '-' ? -magnitude : magnitude;
  }
  return parts;
}

std::string_view next_line(std::string_view& rest) {
  const std::size_t end = rest.find('\n');
  const std::string_view line = rest.substr(0, end);
  // Without a '\n' the whole rest is the last line and rest becomes empty.
  rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  return line;
}

int parse_location_number(std::string_view line) {
  // The line must be exactly "Location ", an integer field and a colon, so a missing colon or
  // extra text fails before the number is read.
  const bool shaped = line.size() == LOCATION_PREFIX.size() + INTEGER_FIELD + 1 &&
                      line.starts_with(LOCATION_PREFIX) && line.back() == ':';
  if (!shaped) {
    throw failure{"expected \"Location\" and the location number, found " + quoted(line)};
  }
  const std::string_view digits = trim_blanks(line.substr(LOCATION_PREFIX.size(), INTEGER_FIELD));
  int number = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // from_chars must consume the whole trimmed field; a blank field or one like "3a" is rejected.
  if (digits.empty() || ec != std::errc{} || end != digits.data() + digits.size()) {
    throw failure{"the location number " + quoted(digits) + " is not a whole number"};
  }
  return number;
}

double real_after(std::string_view line, std::string_view prefix, std::string_view name) {
  // Requires the prefix and a full field; anything after the field is left to the caller, since a
  // walk line continues with words.
  if (!line.starts_with(prefix) || line.size() < prefix.size() + REAL_FIELD) {
    throw failure{"expected \"" + std::string(prefix) + "\" and a 25-column " + std::string(name) +
                  ", found " + quoted(line)};
  }
  const std::string_view field = line.substr(prefix.size(), REAL_FIELD);
  const std::optional<double> value = parse_real_field(field);
  if (!value) {
    throw failure{"the " + std::string(name) + " " + quoted(trim_blanks(field)) +
                  " is neither a number nor asterisks"};
  }
  return *value;
}

double coordinate(std::string_view line, std::string_view prefix, std::string_view name) {
  const double value = real_after(line, prefix, std::string(name) + " value");
  // A coordinate line must end right after its field.
  if (line.size() != prefix.size() + REAL_FIELD) {
    throw failure{"text after the " + std::string(name) +
                  " value: " + quoted(line.substr(prefix.size() + REAL_FIELD))};
  }
  return value;
}

// The survey walks the negative way for a value below zero or not a number.
walk_leg walk(std::string_view line, double coordinate, std::string_view name,
              std::string_view negative, std::string_view positive) {
  walk_leg leg;
  leg.miles = real_after(line, "Go ", "distance");
  // 3 is the length of "Go "; the words are whatever follows the distance field.
  const std::string_view words = line.substr(3 + REAL_FIELD);
  const std::string_view expected =
      std::isnan(coordinate) || coordinate < 0.0 ? negative : positive;
  // First the words must name either direction, then the one the coordinate's sign calls for;
  // substr(7) drops " miles ". With x = −2 or a NaN x, " miles East" fails the second test.
  if (words != std::string(" miles ") + std::string(negative) &&
      words != std::string(" miles ") + std::string(positive)) {
    throw failure{"expected \" miles " + std::string(negative) + "\" or \" miles " +
                  std::string(positive) + "\" after the distance, found " + quoted(words)};
  }
  if (words.substr(7) != expected) {
    throw failure{"the walk goes " + std::string(words.substr(7)) + " but " + std::string(name) +
                  " calls for " + std::string(expected)};
  }
  leg.direction = std::string(expected);
  return leg;
}

location read_location(std::string_view& rest, int& line_number, int expected_number) {
  static constexpr const char* RECORD_NAMES[] = {"Location", "x", "y", "East-West", "North-South"};
  std::string_view lines[5];
  // All five lines are read first, checking only line ends and the location number, so a short
  // file is reported as a missing record, not as a bad value.
  for (int record = 0; record < 5; ++record) {
    ++line_number;
    if (rest.empty()) {
      throw failure{"the file ends inside location " + std::to_string(expected_number) + ": its " +
                    RECORD_NAMES[record] + " record is missing"};
    }
    lines[record] = next_line(rest);
    // A CR is allowed only as the first half of a CR LF line end.
    if (lines[record].ends_with('\r')) lines[record].remove_suffix(1);
    if (lines[record].find('\r') != std::string_view::npos) {
      throw failure{"a carriage return in the middle of the line"};
    }
    if (record == 0) {
      const int number = parse_location_number(lines[0]);
      if (number != expected_number) {
        throw failure{"location " + std::to_string(number) + " where location " +
                      std::to_string(expected_number) + " was expected"};
      }
    }
  }
  location place;
  place.number = expected_number;
  // After the loop line_number is at the fifth record; for location 1 that is 5, and 5 − 3 = 2 is
  // its x line, each increment below following the next check.
  line_number -= 3;  // back to the x record: the values are checked in order
  place.x = coordinate(lines[1], "x: ", "x");
  ++line_number;
  place.y = coordinate(lines[2], "y: ", "y");
  ++line_number;
  place.east_west = walk(lines[3], place.x, "x", "West", "East");
  ++line_number;
  place.north_south = walk(lines[4], place.y, "y", "South", "North");
  return place;
}

}  // namespace

std::optional<double> parse_real_field(std::string_view field) {
  if (field.size() != REAL_FIELD) return std::nullopt;
  // Given the size test, this means 25 asterisks, read as NaN, the file's mark for a value that is
  // not a number.
  if (field.find_first_not_of('*') == std::string_view::npos) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  const std::string_view text = trim_blanks(field);
  // Blanks on either side are dropped; blanks inside or any other form make the field invalid.
  if (!well_formed_real(text)) return std::nullopt;
  // Fifteen digits of the largest double read back as a little more than it: the picture keeps
  // the largest. A value too small for a double is zero.
  const decimal_parts parts = decimal_parts_of(text);
  return nearest_double(parts.negative, parts.digits, parts.exponent);
}

coords_file parse_coords(std::string_view text) {
  coords_file file;
  int line_number = 0;
  try {
    while (!text.empty()) {
      const int number = static_cast<int>(file.locations.size()) + 1;
      // The first line past the last allowed location is counted, so the error points at it.
      if (number > SURVEY_LOCATIONS) {
        ++line_number;
        throw failure{"text after the seventh location, the last a survey writes: " +
                      quoted(next_line(text))};
      }
      file.locations.push_back(read_location(text, line_number, number));
    }
  } catch (const failure& f) {
    // Locations read before the failure stay in file.locations beside the error.
    file.error = parse_error{line_number, f.problem};
  }
  return file;
}

}  // namespace survey_map
