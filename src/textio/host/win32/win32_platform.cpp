// win32_platform.cpp — the Windows host: the Windows process, console and files together.
#include "textio/host/host_of_parts.h"
#include "textio/host/win32/win32_host.h"

namespace textio {

namespace {

struct win32_platform {
  host_of_parts parts{win32_process(), win32_console(), win32_files()};
};

}  // namespace

platform& host_platform() {
  return built_once<win32_platform>().parts;
}

}  // namespace textio
