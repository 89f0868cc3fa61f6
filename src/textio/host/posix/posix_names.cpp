// posix_names.cpp — where a name the program gives lands on a POSIX host: its own directory is
// TMPDIR, or the user's private directory below /tmp. Pure text, so the in-memory host follows
// it on any build.
#include <cstring>

#include "textio/base/ascii.h"
#include "textio/host/posix/posix_host.h"
#include "textio/host/posix/posix_path_builder.h"

namespace textio {

namespace {

using posix::path_builder;
using posix::private_directory_stem;
using posix::shared_temporary_directory;

// The length of the program's directory at the start of name (any case), or 0 when name is not
// in it (an empty directory holds no name).
std::size_t program_directory_prefix(const char* directory, const char* name) {
  std::size_t i = 0;
  for (; directory[i] != '\0'; ++i)
    if (lower_ascii(name[i]) != lower_ascii(directory[i])) return 0;  // stops at the NUL too
  return i;
}

}  // namespace

bool posix_host_path(const char* program_directory, const char* program_name, const char* tmpdir,
                     unsigned long user, char* out, std::size_t capacity) {
  path_builder path(out, capacity);
  const std::size_t directory_length = program_directory_prefix(program_directory, program_name);
  if (directory_length == 0) {
    path.append(program_name);
    return path.fits();
  }
  if (tmpdir != nullptr && *tmpdir != '\0') {
    path.append(tmpdir);
  } else {
    path.append(shared_temporary_directory);
    path.append(private_directory_stem);
    path.append_decimal(user);
  }
  path.append_separator();
  path.append(program_name + directory_length);
  return path.fits();
}

}  // namespace textio
