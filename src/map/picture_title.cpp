// picture_title.cpp — the name decoded one character at a time, measured one character at a time.
#include "map/picture_title.h"

#include "map/text_styles.h"

namespace survey_map {

namespace {

constexpr char32_t REPLACEMENT = U'\uFFFD';
constexpr std::string_view ELLIPSIS = "\u2026";

// The next character of text and the bytes it took; REPLACEMENT for a byte that does not begin a
// well-formed UTF-8 sequence (overlong forms and surrogates included), which then takes one byte.
char32_t next_character(std::string_view text, std::size_t& length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  length = 1;
  if (lead < 0x80) return lead;
  const std::size_t size = lead >= 0xC2 && lead <= 0xDF   ? 2
                           : lead >= 0xE0 && lead <= 0xEF ? 3
                           : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                          : 0;
  if (size == 0 || size > text.size()) return REPLACEMENT;
  char32_t c = lead & (0x7F >> size);
  for (std::size_t i = 1; i < size; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return REPLACEMENT;
    c = (c << 6) | (byte(i) & 0x3F);
  }
  const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < least[size] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return REPLACEMENT;
  length = size;
  return c;
}

bool blank_control(char32_t c) {
  return c == U'\t' || c == U'\n' || c == U'\v' || c == U'\f' || c == U'\r';
}

// Characters XML 1.0 does not allow at all, and the controls it allows but no title should show.
bool unprintable(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xFFFE || c == 0xFFFF;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string printable_name(std::string_view bytes) {
  std::string out;
  while (!bytes.empty()) {
    std::size_t length = 0;
    char32_t c = next_character(bytes, length);
    bytes.remove_prefix(length);
    if (blank_control(c)) c = U' ';
    if (unprintable(c)) c = REPLACEMENT;
    append_utf8(out, c);
  }
  const std::size_t first = out.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

std::string title_with_name(std::string_view title, std::string_view named, std::string_view name,
                            double width) {
  const std::string shown = printable_name(name);
  if (shown.empty()) return std::string(title);
  const std::string whole = std::string(named) + shown;
  if (text_width(whole, text_class::title) <= width) return whole;
  // Widths add up character by character, so the longest head that fits is found in one pass.
  const double room =
      width - text_width(named, text_class::title) - text_width(ELLIPSIS, text_class::title);
  double used = 0.0;
  std::size_t kept = 0;
  while (kept < shown.size()) {
    std::size_t length = 0;
    next_character(std::string_view(shown).substr(kept), length);
    const double next = text_width(std::string_view(shown).substr(kept, length), text_class::title);
    if (used + next > room) break;
    used += next;
    kept += length;
  }
  std::string head = shown.substr(0, kept);
  head.erase(head.find_last_not_of(' ') + 1);  // npos + 1: a head of blanks goes whole
  return std::string(named) + head + std::string(ELLIPSIS);
}

}  // namespace survey_map
