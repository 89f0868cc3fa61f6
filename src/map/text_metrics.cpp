// text_metrics.cpp — advance widths of DejaVu Sans and DejaVu Sans Bold (fonts-dejavu-core), in
// units of 1/2048 em, for the printable ASCII characters and the few signs the pictures write.
#include "map/text_metrics.h"

#include <array>
#include <cstdint>

namespace survey_map {

namespace {

constexpr double UNITS_PER_EM = 2048.0;
// A renderer without the font substitutes a similar one; its text may run this much longer.
constexpr double SUBSTITUTE_MARGIN = 1.08;

// Index 0 to 94: ' ' to '~'; then the extra signs in the order of EXTRA_SIGNS.
constexpr std::array<char32_t, 8> EXTRA_SIGNS = {U'\u00d7', U'\u2212', U'\u00b2', U'\u00b3',
                                                 U'\u2074', U'\u2075', U'\u2076', U'\u2026'};
constexpr std::array<std::uint16_t, 95 + EXTRA_SIGNS.size()> REGULAR = {
    651,  821,  942,  1716, 1303, 1946, 1597, 563,  799,  799,  1024, 1716, 651,  739,  651,
    690,  1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 690,  690,  1716, 1716,
    1716, 1087, 2048, 1401, 1405, 1430, 1577, 1294, 1178, 1587, 1540, 604,  604,  1343, 1141,
    1767, 1532, 1612, 1235, 1612, 1423, 1300, 1251, 1499, 1401, 2025, 1403, 1251, 1403, 799,
    690,  799,  1716, 1024, 1024, 1255, 1300, 1126, 1300, 1260, 721,  1300, 1298, 569,  569,
    1186, 569,  1995, 1298, 1253, 1300, 1300, 842,  1067, 803,  1298, 1212, 1675, 1212, 1212,
    1075, 1303, 690,  1303, 1716, 1716, 1716, 821,  821,  821,  821,  821,  2048,
};
constexpr std::array<std::uint16_t, 95 + EXTRA_SIGNS.size()> BOLD = {
    713,  934,  1067, 1716, 1425, 2052, 1786, 627,  936,  936,  1071, 1716, 778,  850,  778,
    748,  1425, 1425, 1425, 1425, 1425, 1425, 1425, 1425, 1425, 1425, 819,  819,  1716, 1716,
    1716, 1188, 2048, 1585, 1561, 1503, 1700, 1399, 1399, 1681, 1714, 762,  762,  1587, 1305,
    2038, 1714, 1741, 1501, 1741, 1577, 1475, 1397, 1663, 1585, 2259, 1579, 1483, 1485, 936,
    748,  936,  1716, 1024, 1024, 1382, 1466, 1214, 1466, 1389, 891,  1466, 1458, 702,  702,
    1362, 702,  2134, 1458, 1407, 1466, 1466, 1010, 1219, 979,  1458, 1335, 1892, 1321, 1335,
    1192, 1458, 748,  1458, 1716, 1716, 1716, 897,  897,  897,  897,  897,  2048,
};
// A character outside the table is measured as the widest of the font.
constexpr std::uint16_t WIDEST = 2259;

std::uint16_t advance(char32_t c, const std::array<std::uint16_t, 95 + EXTRA_SIGNS.size()>& font) {
  if (c >= U' ' && c <= U'~') return font[c - U' '];
  for (std::size_t i = 0; i < EXTRA_SIGNS.size(); ++i) {
    if (EXTRA_SIGNS[i] == c) return font[95 + i];
  }
  return WIDEST;
}

// The next code point of UTF-8 text; a stray byte counts as one character.
char32_t next_code_point(std::string_view& text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (length > text.size()) length = 1;
  char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
  for (std::size_t i = 1; i < length; ++i)
    c = (c << 6) | (byte(i) & 0x3F);
  text.remove_prefix(length);
  return c;
}

}  // namespace

double text_width(std::string_view text, double font_size, bool bold) {
  double units = 0.0;
  while (!text.empty())
    units += advance(next_code_point(text), bold ? BOLD : REGULAR);
  return units / UNITS_PER_EM * font_size * SUBSTITUTE_MARGIN;
}

}  // namespace survey_map
