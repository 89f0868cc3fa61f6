// output_file.h — a picture reaches its file whole or not at all, and writing it never destroys
// what the path named before: not the input, not a device, a FIFO or a link, not a file opened
// for appending, and never through another user's trap.
#pragma once

#include <string>
#include <string_view>

namespace survey_map {

// Writes text to a new file beside path and renames it over path; the file keeps the mode, the
// group, the ACL and (when root replaces it) the owner of the one it replaces, and a group that
// cannot be kept gets no rights at all (a new file gets 0666 less the umask). On failure, or when
// a signal ends the tool meanwhile (SIGINT, SIGQUIT, SIGTERM, SIGHUP and the others that end it
// by default), nothing is left behind; the reason is returned, "" on success.
std::string replace_file(const std::string& path, std::string_view text);

// Where a picture goes. "-" is standard output, and a name of one of the tool's descriptors
// (/dev/stdout, /dev/fd/N, /proc/self/fd/N, or a link to one of them) is written through that
// descriptor, and so is a name of the file standard output holds, so a file opened for appending
// keeps what it holds. A path that does not exist yet or names a regular file is replaced
// atomically (through a link, the file the link names); anything else that exists (a device, a
// FIFO, a terminal) is opened and written as it is, except another user's link or FIFO in a
// shared sticky directory, which is refused. Returns the reason on failure, else "".
std::string write_output(const std::string& path, std::string_view text);

// True when write_output(path) writes to the tool's standard output.
bool writes_to_standard_output(const std::string& path);

// The path as the tool's working directory resolves it, for a person to find the file.
std::string absolute_name(const std::string& path);

// True when output would write to the file input names: the same device and inode, whatever the
// names, links or descriptors (for "-", standard output) lead there.
bool output_is_input(const std::string& output, const std::string& input);

// Reads at most limit bytes of path into text; returns the reason on failure, else "".
std::string read_file_prefix(const std::string& path, std::size_t limit, std::string& text);

}  // namespace survey_map
