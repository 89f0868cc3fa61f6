// program_file.h — where a file the program names lives on this host, for the tools that read
// what the program wrote: the same rule the run opens it by, written once, in the host.
#pragma once

#include <cstddef>

namespace textio {

// The host's path of program_name, a name in program_directory as the program gives it (such as
// "c:\temp\coords.dat" in "c:\temp\"), as the run on this host would open it. Writes a
// NUL-terminated path; false when it does not fit in capacity bytes.
bool program_file_path(const char* program_directory, const char* program_name, char* out,
                       std::size_t capacity);

}  // namespace textio
