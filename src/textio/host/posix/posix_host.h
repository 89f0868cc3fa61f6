// posix_host.h — the three parts of the POSIX host, each usable alone (a host with a console of its
// own takes the POSIX process and files), and its rule for the program's file names, which the
// tests' in-memory host follows too.
#pragma once

#include <cstddef>

#include "textio/host/platform.h"

namespace textio {

process_port& posix_process();
console_port& posix_console();
file_port& posix_files();

// Where a name the program gives lands: a name in program_directory (any case; the program's own
// absolute directory, such as "c:\temp\") goes to the directory tmpdir names or, when tmpdir is
// null or empty, to the user's private directory /tmp/survey-<user>, which the files part makes
// when missing and refuses when it is not the user's alone; any other name stays as it is.
// Writes a NUL-terminated path; false when it does not fit in capacity bytes.
bool posix_host_path(const char* program_directory, const char* program_name, const char* tmpdir,
                     unsigned long user, char* out, std::size_t capacity);

}  // namespace textio
