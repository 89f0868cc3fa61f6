// win32_files.cpp — the Windows files: kernel32's ANSI calls, one per operation. The program's
// own names hold literally (the file is "c:\temp\coords.dat" itself), PATH is split at ';' and
// joined with '\', and the open without sharing refuses a file another process holds.
#include <cstring>

#include "textio/host/directory_listing.h"
#include "textio/host/host_of_parts.h"
#include "textio/host/win32/win32_errors.h"
#include "textio/host/win32/win32_host.h"

namespace textio {

namespace {

using namespace win32;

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

directory_entry entry_kind(DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return directory_entry::other;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return directory_entry::directory;
  return directory_entry::file;
}

class win32_files_part final : public file_port {
 public:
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

  bool is_character_device(handle h) override { return GetFileType(native(h)) == FILE_TYPE_CHAR; }

  io_result read(handle h, void* buf, std::size_t n) override {
    DWORD got = 0;
    const BOOL ok = ReadFile(native(h), buf, byte_count(n), &got, nullptr);
    // A pipe whose writer has gone reports that instead of reading zero bytes: it is the end.
    if (!ok && GetLastError() == ERROR_BROKEN_PIPE) return {0, failure::none};
    return transferred(ok, got);
  }

  io_result write(handle h, const void* buf, std::size_t n) override {
    DWORD put = 0;
    const BOOL ok = WriteFile(native(h), buf, byte_count(n), &put, nullptr);
    return transferred(ok, put);
  }

  // The program's own directory is a real one here: every name holds as it stands.
  bool host_path(const char* /*program_directory*/, const char* program_name, char* out,
                 std::size_t cap) override {
    const std::size_t length = std::strlen(program_name);
    if (length >= cap) return false;
    std::memcpy(out, program_name, length + 1);
    return true;
  }

  char path_list_separator() override { return ';'; }

  // A reparse point (a link, a junction) is listed as some other kind of entry: never followed.
  io_result list_directory(const char* path, char* out, std::size_t cap) override {
    char pattern[MAX_PATH + 3];
    const std::size_t length = std::strlen(path);
    if (length + 3 > sizeof pattern) return {0, failure::path_not_found};
    std::memcpy(pattern, path, length);
    std::memcpy(pattern + length, "\\*", 3);
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA(pattern, &found);
    // A missing directory is one missing name, as on every host, not a path on the way.
    if (search == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PATH_NOT_FOUND)
      return {0, failure::file_not_found};
    if (search == INVALID_HANDLE_VALUE) return {0, last_failure()};
    listing_builder listing(out, cap);
    do
      listing.add(entry_kind(found.dwFileAttributes), found.cFileName);
    while (FindNextFileA(search, &found));
    const DWORD ended = GetLastError();
    FindClose(search);
    if (ended != ERROR_NO_MORE_FILES) return {0, failure_of(ended)};
    return listing.result();
  }

  failure make_directory(const char* path) override {
    if (CreateDirectoryA(path, nullptr)) return failure::none;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return last_failure();
    const DWORD attributes = GetFileAttributesA(path);
    const bool directory = attributes != INVALID_FILE_ATTRIBUTES &&
                           (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
    return directory ? failure::none : failure::file_exists;
  }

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
};

}  // namespace

file_port& win32_files() {
  return built_once<win32_files_part>();
}

}  // namespace textio
