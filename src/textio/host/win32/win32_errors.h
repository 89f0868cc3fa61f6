// win32_errors.h — the Windows host's one table from system errors to the run's failure kinds,
// and the small helpers its parts share.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstddef>

#include "textio/host/platform.h"

namespace textio::win32 {

// The system errors that the run tells apart; every other one is `other`. Only
// ERROR_NO_MORE_SEARCH_HANDLES is `no_more_search_handles` (error 142): the report gives 0x008D for
// system error 113 alone, so ERROR_TOO_MANY_OPEN_FILES is one of the others (error 137, with the
// file named).
struct error_kind {
  DWORD code;
  failure kind;
};
inline constexpr error_kind error_table[] = {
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

inline failure failure_of(DWORD code) {
  for (const error_kind& e : error_table)
    if (e.code == code) return e.kind;
  return failure::other;
}

inline failure last_failure() {
  return failure_of(GetLastError());
}

inline failure none_or_last(BOOL ok) {
  return ok ? failure::none : last_failure();
}

inline HANDLE native(handle h) {
  return reinterpret_cast<HANDLE>(h.value());
}

inline handle wrapped(HANDLE h) {
  // Both "no handle" answers of the system are the one null handle.
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return null_handle;
  return handle(reinterpret_cast<std::intptr_t>(h));
}

// The system counts in 32 bits; a longer request simply gets a shorter transfer.
inline DWORD byte_count(std::size_t n) {
  return n > MAXDWORD ? MAXDWORD : static_cast<DWORD>(n);
}

inline io_result transferred(BOOL ok, DWORD count) {
  return ok ? io_result{count, failure::none} : io_result{0, last_failure()};
}

}  // namespace textio::win32
