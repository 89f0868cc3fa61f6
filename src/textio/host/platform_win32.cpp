// platform_win32.cpp — the Windows platform: kernel32's ANSI calls, one per operation. Here the
// program's own names hold literally: the file is "c:\temp\coords.dat" itself, PATH is split at
// ';' and joined with '\', and the open without sharing refuses a file another process holds.
#include "textio/host/platform.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstring>

namespace textio {

namespace {

// The system errors that the run tells apart; every other one is `other`.
struct error_kind {
  DWORD code;
  failure kind;
};
constexpr error_kind error_table[] = {
    {ERROR_FILE_NOT_FOUND, failure::file_not_found},                  // 2
    {ERROR_PATH_NOT_FOUND, failure::path_not_found},                  // 3
    {ERROR_ACCESS_DENIED, failure::access_denied},                    // 5
    {ERROR_NOT_ENOUGH_MEMORY, failure::no_memory},                    // 8
    {ERROR_OUTOFMEMORY, failure::no_memory},                          // 14
    {ERROR_WRITE_PROTECT, failure::write_protected},                  // 19
    {ERROR_SHARING_VIOLATION, failure::sharing_violation},            // 32
    {ERROR_HANDLE_DISK_FULL, failure::disk_full},                     // 39
    {ERROR_FILE_EXISTS, failure::file_exists},                        // 80
    {ERROR_BROKEN_PIPE, failure::broken_pipe},                        // 109
    {ERROR_DISK_FULL, failure::disk_full},                            // 112
    {ERROR_NO_MORE_SEARCH_HANDLES, failure::no_more_search_handles},  // 113
    {ERROR_ALREADY_EXISTS, failure::file_exists},                     // 183
    {ERROR_NO_DATA, failure::broken_pipe},                            // 232
    {ERROR_INVALID_SHARENAME, failure::sharing_violation},            // 1215
};

failure failure_of(DWORD code) {
  for (const error_kind& e : error_table)
    if (e.code == code) return e.kind;
  return failure::other;
}

failure last_failure() {
  return failure_of(GetLastError());
}

failure none_or_last(BOOL ok) {
  return ok ? failure::none : last_failure();
}

HANDLE native(handle h) {
  return reinterpret_cast<HANDLE>(h.value());
}

handle wrapped(HANDLE h) {
  // Both "no handle" answers of the system are the one null handle.
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return null_handle;
  return handle(reinterpret_cast<std::intptr_t>(h));
}

// The system counts in 32 bits; a longer request simply gets a shorter transfer.
DWORD byte_count(std::size_t n) {
  return n > MAXDWORD ? MAXDWORD : static_cast<DWORD>(n);
}

io_result transferred(BOOL ok, DWORD count) {
  return ok ? io_result{count, failure::none} : io_result{0, last_failure()};
}

struct open_request {
  DWORD access;
  DWORD share;
  DWORD disposition;
};

open_request request_for(open_mode mode) {
  switch (mode) {
    case open_mode::read_write_always:
      return {GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS};
    case open_mode::read_only_always:
      return {GENERIC_READ, 0, OPEN_ALWAYS};
    case open_mode::read_existing:
      break;
  }
  return {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING};
}

class win32_platform final : public platform {
 public:
  // A missing medium or a drive that is not ready must come back as an error from the call,
  // never as a box that waits for someone to click it.
  void begin_run() override { SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX); }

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

  bool is_character_device(handle h) override { return GetFileType(native(h)) == FILE_TYPE_CHAR; }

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

  failure delete_file(const char* path) override { return none_or_last(DeleteFileA(path)); }

  open_result open_file(const char* path, open_mode mode) override {
    const open_request r = request_for(mode);
    const HANDLE h = CreateFileA(path, r.access, r.share, nullptr, r.disposition,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {null_handle, last_failure()};
    return {wrapped(h), failure::none};
  }

  failure seek(handle h, std::int64_t offset) override {
    LARGE_INTEGER to;
    to.QuadPart = offset;
    return none_or_last(SetFilePointerEx(native(h), to, nullptr, FILE_BEGIN));
  }

  failure truncate_at_position(handle h) override { return none_or_last(SetEndOfFile(native(h))); }

  io_result file_size(handle h) override {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(native(h), &size)) return {0, last_failure()};
    return {size.QuadPart, failure::none};
  }

  failure close(handle h) override { return none_or_last(CloseHandle(native(h))); }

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

  bool host_path(const char* program_name, char* out, std::size_t cap) override {
    const std::size_t length = std::strlen(program_name);
    if (length >= cap) return false;
    std::memcpy(out, program_name, length + 1);
    return true;
  }

  char path_list_separator() override { return ';'; }

  // An entry that already ends in '\' gets no second one.
  bool join_path(const char* directory, std::size_t directory_length, const char* name, char* out,
                 std::size_t cap) override {
    const bool needs_separator = directory_length == 0 || directory[directory_length - 1] != '\\';
    const std::size_t name_length = std::strlen(name);
    const std::size_t total = directory_length + (needs_separator ? 1 : 0) + name_length;
    if (total >= cap) return false;
    std::memcpy(out, directory, directory_length);
    std::size_t at = directory_length;
    if (needs_separator) out[at++] = '\\';
    std::memcpy(out + at, name, name_length + 1);
    return true;
  }

  [[noreturn]] void exit_process(int code) override { ExitProcess(static_cast<UINT>(code)); }
};

}  // namespace

platform& host_platform() {
  static win32_platform the_host;
  return the_host;
}

}  // namespace textio
