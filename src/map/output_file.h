// output_file.h — a picture reaches its file whole or not at all.
#pragma once

#include <string>
#include <string_view>

namespace survey_map {

// Writes text to a new file beside path and renames it over path. On failure nothing is left
// behind and the reason is returned; on success the reason is empty.
std::string replace_file(const std::string& path, std::string_view text);

// Reads at most limit bytes of path into text; returns the reason on failure, else "".
std::string read_file_prefix(const std::string& path, std::size_t limit, std::string& text);

}  // namespace survey_map
