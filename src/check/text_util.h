// text_util.h — the small text rules of the reports: names made valid UTF-8, CSV fields, HTML
// text, and file names safe on every host.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace survey_check {

bool same_ignoring_case(std::string_view a, std::string_view b);

// The text with every byte that is not part of a valid UTF-8 sequence replaced by U+FFFD.
std::string valid_utf8(std::string_view text);

// A name an archive stores without its UTF-8 flag: kept when it is valid UTF-8 (as most tools
// write it anyway), else each byte above ASCII becomes U+FFFD.
std::string from_cp437(std::string_view text);

// One CSV field: quoted, with its quotes doubled, when it holds a comma, a quote or a line end.
std::string csv_field(std::string_view text);

// Text for HTML content and attribute values.
std::string html_text(std::string_view text);

// A file name for the student that every host accepts: ASCII letters, digits, '-', '_' and '.'
// kept, every other character (a letter with an accent too) '_', no leading dot, no name a
// device takes on Windows, and not one of `taken` (compared ignoring case): "-2", "-3", ...
// added until it is free. The name is added to taken.
std::string safe_file_name(std::string_view student, std::set<std::string>& taken);

}  // namespace survey_check
