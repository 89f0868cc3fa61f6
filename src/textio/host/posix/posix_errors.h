// posix_errors.h — the POSIX host's one table from errno to the run's failure kinds, and the
// small helpers its parts share.
#pragma once

#include <sys/types.h>

#include <cerrno>

#include "textio/host/platform.h"

namespace textio::posix {

struct errno_mapping {
  int host_error;
  failure kind;
};

// The only place where host error numbers are told apart.
constexpr errno_mapping errno_table[] = {
    {ENOENT, failure::file_not_found},
    {ENOTDIR, failure::path_not_found},
    {EACCES, failure::access_denied},
    {EPERM, failure::access_denied},
    {ELOOP, failure::access_denied},  // a symbolic link where the program's file must be
    {EISDIR, failure::access_denied},
    {EWOULDBLOCK, failure::sharing_violation},
    {EROFS, failure::write_protected},
    {ENOSPC, failure::disk_full},
    {EFBIG, failure::disk_full},
    {EDQUOT, failure::disk_full},
    {EPIPE, failure::broken_pipe},
    {ENOMEM, failure::no_memory},
    {ENOLCK, failure::lock_failed},  // any other lock failure: "held elsewhere" is EWOULDBLOCK
    // Out of descriptors, in the process or in the whole system: the run has no handle left,
    // which its report says, instead of blaming the folder.
    {EMFILE, failure::no_more_search_handles},
    {ENFILE, failure::no_more_search_handles},
};

inline failure failure_of(int host_error) {
  for (const errno_mapping& m : errno_table)
    if (m.host_error == host_error) return m.kind;
  return failure::other;
}

inline failure last_failure() {
  return failure_of(errno);
}

inline io_result done(ssize_t n) {
  return n < 0 ? io_result{0, last_failure()} : io_result{n, failure::none};
}

inline failure none_or_last(int rc) {
  return rc < 0 ? last_failure() : failure::none;
}

inline int fd_of(handle h) {
  return static_cast<int>(h.value());
}

}  // namespace textio::posix
