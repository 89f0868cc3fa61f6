// win32_console.cpp — the Windows console: the standard handles, the console (a character device
// with a console mode) and its line reads.
#include <cstring>

#include "textio/host/host_of_parts.h"
#include "textio/host/win32/win32_errors.h"
#include "textio/host/win32/win32_host.h"

namespace textio {

namespace {

using namespace win32;

class win32_console_part final : public console_port {
 public:
  handle std_handle(std_stream s) override {
    switch (s) {
      case std_stream::input:
        return wrapped(GetStdHandle(STD_INPUT_HANDLE));
      case std_stream::output:
        return wrapped(GetStdHandle(STD_OUTPUT_HANDLE));
      case std_stream::error:
        break;
    }
    return wrapped(GetStdHandle(STD_ERROR_HANDLE));
  }

  // The null device and serial ports are character devices too; only a console has a mode.
  bool is_console(handle h) override {
    DWORD mode = 0;
    return is_character_device(h) && GetConsoleMode(native(h), &mode) != 0;
  }

  io_result read(handle h, void* buf, std::size_t n) override {
    DWORD got = 0;
    const BOOL ok = ReadFile(native(h), buf, byte_count(n), &got, nullptr);
    // A pipe whose writer has gone reports that instead of reading zero bytes: it is the end.
    if (!ok && GetLastError() == ERROR_BROKEN_PIPE) return {0, failure::none};
    return transferred(ok, got);
  }

  // The console itself edits the line and ends it with CR LF.
  io_result read_console(handle h, void* buf, std::size_t n) override {
    DWORD got = 0;
    const BOOL ok = ReadConsoleA(native(h), buf, byte_count(n), &got, nullptr);
    return transferred(ok, got);
  }

  io_result write(handle h, const void* buf, std::size_t n) override {
    DWORD put = 0;
    const BOOL ok = WriteFile(native(h), buf, byte_count(n), &put, nullptr);
    return transferred(ok, put);
  }

 private:
  bool is_character_device(handle h) { return GetFileType(native(h)) == FILE_TYPE_CHAR; }
};

}  // namespace

console_port& win32_console() {
  return built_once<win32_console_part>();
}

}  // namespace textio
