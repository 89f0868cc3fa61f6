// program_file.cpp — the host's own answer to where a file of the program lives.
#include "textio/host/program_file.h"

#include "textio/host/platform.h"

namespace textio {

bool program_file_path(const char* program_directory, const char* program_name, char* out,
                       std::size_t capacity) {
  return host_platform().host_path(program_directory, program_name, out, capacity);
}

}  // namespace textio
