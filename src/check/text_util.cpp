// text_util.cpp — names, CSV fields, HTML text and safe file names.
#include "check/text_util.h"

#include <cstdint>

#include "textio/base/ascii.h"

namespace survey_check {

namespace {

// Appended by valid_utf8 in place of each byte that cannot start a valid sequence.
constexpr char REPLACEMENT[] = "\xEF\xBF\xBD";

// The length of the valid UTF-8 sequence at the start of text, or 0.
std::size_t utf8_sequence(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  // ASCII bytes are one-byte sequences; 0x80 to 0xC1 and 0xF5 and above fall to the final else as
  // invalid leads.
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  std::uint32_t value = 0;
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2, value = lead & 0x1F;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3, value = lead & 0x0F;
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4, value = lead & 0x07;
  else
    return 0;
  // A lead near the end with too few bytes after it is invalid; this also keeps byte(i) inside the
  // text.
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    value = value << 6 | (byte(i) & 0x3F);
  }
  // The lead ranges already exclude two-byte overlongs; E0 80 80 decodes to 0 and is rejected
  // here, as are surrogates and values past 0x10FFFF from an F4 lead.
  const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
  const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
  if (overlong || surrogate || value > 0x10FFFF) return 0;
  return length;
}

bool is_device_name(std::string_view stem) {
  static constexpr std::string_view devices[] = {"con", "prn", "aux", "nul"};
  for (const std::string_view d : devices)
    if (same_ignoring_case(stem, d)) return true;
  const bool numbered = stem.size() == 4 && (same_ignoring_case(stem.substr(0, 3), "com") ||
                                             same_ignoring_case(stem.substr(0, 3), "lpt"));
  // Matches COM1 to COM9 and LPT1 to LPT9 in any case; "COM0" and longer stems do not match.
  return numbered && stem[3] >= '1' && stem[3] <= '9';
}

std::string lower(std::string_view text) {
  std::string out;
  for (const char c : text)
    out += textio::lower_ascii(c);
  return out;
}

}  // namespace

// Compares byte by byte after textio::lower_ascii, so texts of different byte lengths are never
// equal.
bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (textio::lower_ascii(a[i]) != textio::lower_ascii(b[i])) return false;
  return true;
}

std::string valid_utf8(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const std::size_t length = utf8_sequence(text);
    // A rejected byte is replaced and skipped alone, so the next byte gets its own chance: C3 41
    // becomes the replacement followed by 'A'.
    if (length == 0) {
      out += REPLACEMENT;
      text.remove_prefix(1);
    } else {
      out += text.substr(0, length);
      text.remove_prefix(length);
    }
  }
  return out;
}

std::string from_cp437(std::string_view text) {
  return valid_utf8(text);
}

std::string csv_field(std::string_view text) {
  // Text without a comma, quote, CR or LF is returned as it is; a"b becomes "a""b".
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string html_text(std::string_view text) {
  std::string out;
  for (const char c : text) {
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
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string safe_file_name(std::string_view student, std::set<std::string>& taken) {
  std::string base;
  for (const char c : student) {
    // One '_' for a whole character outside ASCII: its continuation bytes add nothing.
    if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) continue;
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_' || c == '.';
    base += kept ? c : '_';
  }
  // Dots are stripped from both ends, front first: "..a.b." becomes "a.b".
  while (!base.empty() && (base.front() == '.' || base.back() == '.'))
    base.erase(base.front() == '.' ? 0 : base.size() - 1, 1);
  if (base.size() > 100) base.resize(100);
  // Only the stem before the first dot is checked, so "con.txt" and "NUL" get the prefix; an empty
  // base becomes "student_".
  if (base.empty() || is_device_name(base.substr(0, base.find('.')))) base = "student_" + base;
  std::string name = base;
  // taken holds lowercased names, so with "ann" in it, "Ann" becomes "Ann-2", then "Ann-3" if that
  // is taken too.
  for (int n = 2; taken.count(lower(name)) == 1; ++n)
    name = base + "-" + std::to_string(n);
  taken.insert(lower(name));
  return name;
}

}  // namespace survey_check
