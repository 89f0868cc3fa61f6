// posix_platform.cpp — the POSIX host: the POSIX process, console and files together.
#include "textio/host/host_of_parts.h"
#include "textio/host/posix/posix_host.h"

namespace textio {

namespace {

struct posix_platform {
  host_of_parts parts{posix_process(), posix_console(), posix_files()};
};

}  // namespace

platform& host_platform() {
  return built_once<posix_platform>().parts;
}

}  // namespace textio
