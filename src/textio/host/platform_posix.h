// platform_posix.h — the POSIX host's rule for the program's file names, which the tests'
// in-memory host follows too.
#pragma once

#include <cstddef>

namespace textio {

// Where a name the program gives lands: a name in "c:\temp\" (any case) goes to the directory
// tmpdir names (null or empty: /tmp), any other name stays as it is. Writes a NUL-terminated
// path; false when it does not fit in capacity bytes.
bool posix_host_path(const char* program_name, const char* tmpdir, char* out, std::size_t capacity);

}  // namespace textio
