// win32_process.cpp — the Windows process: no error boxes, the environment, the process heap and
// the exit.
#include <cstring>

#include "textio/host/host_of_parts.h"
#include "textio/host/win32/win32_errors.h"
#include "textio/host/win32/win32_host.h"

namespace textio {

namespace {

using namespace win32;

class win32_process_part final : public process_port {
 public:
  // A missing medium or a drive that is not ready must come back as an error from the call,
  // never as a box that waits for someone to click it.
  void begin_run() override { SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX); }

  // The system answers 0 both for a missing variable and for an empty one, and the size with
  // its NUL when the value does not fit.
  std::int64_t get_env(const char* name, char* buf, std::size_t cap) override {
    char spare[1];
    if (cap == 0) {
      buf = spare;
      cap = sizeof spare;
    }
    const DWORD room = byte_count(cap);
    SetLastError(ERROR_SUCCESS);
    const DWORD got = GetEnvironmentVariableA(name, buf, room);
    if (got == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return -1;
      buf[0] = '\0';
      return 0;
    }
    return got >= room ? static_cast<std::int64_t>(got) - 1 : got;
  }

  void* allocate(std::size_t bytes) override { return HeapAlloc(GetProcessHeap(), 0, bytes); }

  void release(void* block) override {
    if (block != nullptr) HeapFree(GetProcessHeap(), 0, block);
  }

  [[noreturn]] void exit_process(int code) override { ExitProcess(static_cast<UINT>(code)); }
};

}  // namespace

process_port& win32_process() {
  return built_once<win32_process_part>();
}

}  // namespace textio
