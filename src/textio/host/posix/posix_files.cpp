// posix_files.cpp — the POSIX files: the exclusive create, the lock that keeps a file unshared
// from its open to its close, the delete that refuses a file another process holds, and where
// the program's own directory lives (the temporary directory).
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "textio/host/directory_listing.h"
#include "textio/host/host_of_parts.h"
#include "textio/host/posix/posix_errors.h"
#include "textio/host/posix/posix_host.h"
#include "textio/host/posix/posix_path_builder.h"

namespace textio {

namespace {

using posix::done;
using posix::fd_of;
using posix::last_failure;
using posix::none_or_last;
using posix::path_builder;

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the name still leads to the open file itself (not through a link).
bool path_names(const char* path, int fd) {
  struct stat at_path, opened;
  return lstat(path, &at_path) == 0 && fstat(fd, &opened) == 0 && same_file(at_path, opened);
}

// A lock another process holds is a sharing violation; any other refusal (no locks on this
// file system, the kernel out of lock records) is a lock that failed.
failure lock_exclusively(int fd) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return failure::none;
  return errno == EWOULDBLOCK ? failure::sharing_violation : failure::lock_failed;
}

// Where the directory part of a path is put together to be looked at: room of the files part
// itself, in static storage as the part is (it is built once per process), rather than 4 KB of
// a stack that holds no more than a plain C program's.
char directory_room[4096];

// Whether the directory holding path is shared: sticky, as /tmp is, and writable by others or
// by its group, so that a user other than the run's may plant a name there that only its owner
// can remove. A directory that cannot be looked at counts as shared.
bool in_shared_sticky_directory(const char* path) {
  char* const directory = directory_room;
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) {
    std::memcpy(directory, ".", 2);
  } else {
    const std::size_t length = slash == path ? 1 : static_cast<std::size_t>(slash - path);
    if (length >= sizeof directory_room) return true;
    std::memcpy(directory, path, length);
    directory[length] = '\0';
  }
  struct stat sb;
  if (stat(directory, &sb) != 0) return true;
  return (sb.st_mode & S_ISVTX) != 0 && (sb.st_mode & (S_IWOTH | S_IWGRP)) != 0;
}

// What the path leads to after the delete is written to only when no other user can have set
// it as a trap: a FIFO or a socket would hold or swallow the records (and a FIFO's open could
// wait for a reader), and in a shared sticky directory another user's file would hand that user
// the records, and a file with a second name (linked in after the delete, or left when the
// delete failed) would carry them to wherever that name lives. This is the rule hardened
// systems apply to such directories (protected FIFOs and regular files), kept by the program
// itself, with the links that systems without protected hard links let anyone make. Looked at
// on the open descriptor, not the path, so nothing can be swapped in between.
bool safe_to_write(int fd, const char* path) {
  struct stat sb;
  if (fstat(fd, &sb) != 0) return false;
  if (!S_ISREG(sb.st_mode) && !S_ISCHR(sb.st_mode)) return false;
  if (sb.st_uid == geteuid() && sb.st_nlink <= 1) return true;
  return !in_shared_sticky_directory(path);
}

// The file's opens never wait (a FIFO); once it is known to be a file or a device, its writes
// wait as usual again.
bool make_blocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags != -1 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

class posix_files_part final : public file_port {
 public:
  // A file without any write permission stands for a read-only file: like the read-only
  // attribute elsewhere, it can be neither deleted nor opened for writing (even by root, who
  // passes every permission check). Unlinking ignores locks, so the file is opened and locked
  // first, and unlinked while the lock is held: a file another process holds is refused, as a
  // host with share modes refuses it, and one that another run has just put in its place is
  // left alone.
  failure delete_file(const char* path) override {
    struct stat found;
    if (lstat(path, &found) != 0) return last_failure();
    // The run never opens through a link, so nothing can hold one.
    if (S_ISLNK(found.st_mode)) return none_or_last(unlink(path));
    if (is_read_only(found)) return failure::access_denied;
    const int fd = open_without_following(path);
    if (fd < 0) return last_failure();
    failure outcome = lock_exclusively(fd);
    if (outcome == failure::none && path_names(path, fd)) outcome = none_or_last(unlink(path));
    ::close(fd);  // gives up the lock
    return outcome;
  }

  open_result open_file(const char* path, open_mode mode) override {
    switch (mode) {
      case open_mode::read_write_always:
        return create_or_take(path);
      case open_mode::read_only_always:
        return held_for_this_process(
            ::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC), path);
      case open_mode::read_existing:
        break;
    }
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {null_handle, last_failure()};
    if (is_directory(fd)) {
      ::close(fd);
      return {null_handle, failure::access_denied};  // a directory is not the file looked for
    }
    fd = above_standard_descriptors(fd);
    if (fd < 0) return {null_handle, last_failure()};
    return {handle(fd), failure::none};
  }

  failure seek(handle h, std::int64_t offset) override {
    return lseek(fd_of(h), offset, SEEK_SET) < 0 ? last_failure() : failure::none;
  }

  failure truncate_at_position(handle h) override {
    const off_t here = lseek(fd_of(h), 0, SEEK_CUR);
    if (here < 0) return last_failure();
    return none_or_last(ftruncate(fd_of(h), here));
  }

  io_result file_size(handle h) override {
    struct stat sb;
    if (fstat(fd_of(h), &sb) != 0) return {0, last_failure()};
    return {static_cast<std::int64_t>(sb.st_size), failure::none};
  }

  failure close(handle h) override { return none_or_last(::close(fd_of(h))); }

  bool is_character_device(handle h) override {
    struct stat sb;
    return fstat(fd_of(h), &sb) == 0 && S_ISCHR(sb.st_mode);
  }

  // The run's files are regular files and devices: only an interrupted call is made again.
  io_result read(handle h, void* buf, std::size_t n) override {
    ssize_t got;
    do
      got = ::read(fd_of(h), buf, n);
    while (got < 0 && errno == EINTR);
    return done(got);
  }

  io_result write(handle h, const void* buf, std::size_t n) override {
    ssize_t put;
    do
      put = ::write(fd_of(h), buf, n);
    while (put < 0 && errno == EINTR);
    return done(put);
  }

  // A name in the program's directory is $TMPDIR/name, or /tmp/name when TMPDIR is unset or
  // empty; any other name is taken as it stands.
  bool host_path(const char* program_directory, const char* program_name, char* out,
                 std::size_t cap) override {
    return posix_host_path(program_directory, program_name, std::getenv("TMPDIR"), out, cap);
  }

  char path_list_separator() override { return ':'; }

  // Kinds come from lstat, so a link is listed as what it is, never as what it points to.
  io_result list_directory(const char* path, char* out, std::size_t cap) override {
    DIR* const directory = opendir(path);
    if (directory == nullptr) return {0, last_failure()};
    listing_builder listing(out, cap);
    const int fd = dirfd(directory);
    errno = 0;
    while (const struct dirent* entry = readdir(directory)) {
      struct stat sb;
      const bool known = fstatat(fd, entry->d_name, &sb, AT_SYMLINK_NOFOLLOW) == 0;
      listing.add(known ? entry_kind(sb) : directory_entry::other, entry->d_name);
      errno = 0;
    }
    const failure ended = errno == 0 ? failure::none : last_failure();
    closedir(directory);
    if (ended != failure::none) return {0, ended};
    return listing.result();
  }

  failure make_directory(const char* path) override {
    if (mkdir(path, 0777) == 0) return failure::none;
    if (errno != EEXIST) return last_failure();
    struct stat sb;
    return stat(path, &sb) == 0 && S_ISDIR(sb.st_mode) ? failure::none : failure::file_exists;
  }

  bool join_path(const char* directory, std::size_t directory_length, const char* name, char* out,
                 std::size_t cap) override {
    path_builder path(out, cap);
    path.append(directory, directory_length);
    path.append_separator();
    path.append(name, std::strlen(name));
    return path.fits();
  }

 private:
  static bool is_read_only(const struct stat& sb) {
    return S_ISREG(sb.st_mode) && (sb.st_mode & 0222) == 0;
  }

  static bool is_read_only_file(const char* path) {
    struct stat sb;
    return lstat(path, &sb) == 0 && is_read_only(sb);
  }

  static directory_entry entry_kind(const struct stat& sb) {
    if (S_ISDIR(sb.st_mode)) return directory_entry::directory;
    return S_ISREG(sb.st_mode) ? directory_entry::file : directory_entry::other;
  }

  static bool is_directory(int fd) {
    struct stat sb;
    return fstat(fd, &sb) == 0 && S_ISDIR(sb.st_mode);
  }

  // Opens an existing file for its lock alone, whatever its permission bits let this user do
  // with it, never through a link and never waiting (a FIFO).
  static int open_without_following(const char* path) {
    constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    constexpr int accesses[] = {O_RDWR, O_WRONLY, O_RDONLY};
    int fd = -1;
    for (const int access : accesses) {
      fd = ::open(path, access | flags);
      if (fd >= 0) break;
    }
    return fd;
  }

  // A new file is created exclusively; an existing one is taken only when its lock is free. A
  // run that finds the name taken again after it locked has lost the file to another run.
  static open_result create_or_take(const char* path) {
    constexpr int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int created = ::open(path, flags | O_CREAT | O_EXCL, 0666);
    // A create finds no name only when a directory on the way is missing.
    if (created < 0 && errno == ENOENT) return {null_handle, failure::path_not_found};
    if (created >= 0 || errno != EEXIST) return held_for_this_process(created, path);
    if (is_read_only_file(path)) return {null_handle, failure::access_denied};
    const int existing = ::open(path, flags);
    // Gone between the two opens: another run is replacing it.
    if (existing < 0 && errno == ENOENT) return {null_handle, failure::sharing_violation};
    return held_for_this_process(existing, path);
  }

  // "Never shared with another process" is an exclusive lock held from the open to the close,
  // on the file the path names once the lock is held. A device is never locked: the run never
  // closes one. What is not safe to write to is refused before anything is asked or written.
  static open_result held_for_this_process(int fd, const char* path) {
    if (fd < 0) return {null_handle, last_failure()};
    fd = above_standard_descriptors(fd);
    if (fd < 0) return {null_handle, last_failure()};
    if (!safe_to_write(fd, path) || !make_blocking(fd)) {
      ::close(fd);
      return {null_handle, failure::access_denied};
    }
    struct stat sb;
    if (fstat(fd, &sb) == 0 && S_ISCHR(sb.st_mode)) return {handle(fd), failure::none};
    failure why = lock_exclusively(fd);
    if (why == failure::none && !path_names(path, fd)) why = failure::sharing_violation;
    if (why == failure::none) return {handle(fd), failure::none};
    ::close(fd);
    return {null_handle, why};
  }

  // A file opened while a standard descriptor is closed would take its number, and anything
  // written to "standard output" would land in the file; move it above them.
  static int above_standard_descriptors(int fd) {
    if (fd > 2) return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    const int saved_errno = errno;
    ::close(fd);
    errno = saved_errno;
    return moved;  // -1 only when the process is out of descriptors
  }
};

}  // namespace

file_port& posix_files() {
  return built_once<posix_files_part>();
}

}  // namespace textio
