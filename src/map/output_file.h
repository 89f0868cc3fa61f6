// output_file.h — a picture reaches its file whole or not at all, and writing it never destroys
// what the path named before: not the input, not a device, a FIFO or a link.
#pragma once

#include <string>
#include <string_view>

namespace survey_map {

// Writes text to a new file beside path and renames it over path. On failure nothing is left
// behind and the reason is returned; on success the reason is empty.
std::string replace_file(const std::string& path, std::string_view text);

// Where a picture goes. "-" is standard output. A path that does not exist yet or names a regular
// file is replaced atomically (through a link, the file the link names); anything else that
// exists (a device, a FIFO, a terminal, /dev/stdout) is opened and written as it is. Returns the
// reason on failure, else "".
std::string write_output(const std::string& path, std::string_view text);

// True when output would write to the file input names: the same device and inode, whatever the
// names, links or descriptors (for "-", standard output) lead there.
bool output_is_input(const std::string& output, const std::string& input);

// Reads at most limit bytes of path into text; returns the reason on failure, else "".
std::string read_file_prefix(const std::string& path, std::size_t limit, std::string& text);

}  // namespace survey_map
