// posix_files.cpp — the POSIX files: the exclusive create, the lock that keeps a file unshared
// from its open to its close, the delete that refuses a file another process holds, what is
// refused in a directory others may write, and where the program's own directory lives (the
// temporary directory, or the user's private one below /tmp).
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__linux__)
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <sys/xattr.h>
#endif

#include <cerrno>
#include <cstdint>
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
using posix::private_directory_stem;
using posix::shared_temporary_directory;

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A lock another process holds is a sharing violation; any other refusal (no locks on this
// file system, the kernel out of lock records) is a lock that failed.
failure lock_exclusively(int fd) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return failure::none;
  return errno == EWOULDBLOCK ? failure::sharing_violation : failure::lock_failed;
}

// Where the directory part of a path is put together to be looked at, and the ACL of that
// directory read: room of the files part itself, in static storage as the part is (it is built
// once per process), rather than kilobytes of a stack that holds no more than a plain C program's.
char directory_room[4096];

// What a directory's access ACL says about writes by anyone but the run's user.
enum class acl_grant { none, others_write, only_the_user_writes, unknown };

#if defined(__linux__)
unsigned char acl_room[4 + 8 * 1024];

std::uint16_t little_endian_16(const unsigned char* at) {
  return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

std::uint32_t little_endian_32(const unsigned char* at) {
  return static_cast<std::uint32_t>(little_endian_16(at)) |
         static_cast<std::uint32_t>(little_endian_16(at + 2)) << 16;
}

// With an access ACL the mode's group bits are its mask, which caps every named entry and the
// owning group; the owner's entry is the directory owner's own, which the mode already shows.
// A named user that is the run's own user lets nobody else in.
acl_grant write_grant_of(const unsigned char* acl, std::size_t length) {
  constexpr std::size_t header = sizeof(posix_acl_xattr_header);
  constexpr std::size_t entry = sizeof(posix_acl_xattr_entry);
  if (length < header || (length - header) % entry != 0 ||
      little_endian_32(acl) != POSIX_ACL_XATTR_VERSION)
    return acl_grant::unknown;
  bool mask_writes = true;
  for (std::size_t at = header; at < length; at += entry)
    if (little_endian_16(acl + at) == ACL_MASK)
      mask_writes = (little_endian_16(acl + at + 2) & ACL_WRITE) != 0;
  for (std::size_t at = header; at < length; at += entry) {
    const std::uint16_t tag = little_endian_16(acl + at);
    if ((little_endian_16(acl + at + 2) & ACL_WRITE) == 0) continue;
    if (tag == ACL_OTHER) return acl_grant::others_write;
    const bool capped = tag == ACL_GROUP_OBJ || tag == ACL_GROUP ||
                        (tag == ACL_USER && little_endian_32(acl + at + 4) != geteuid());
    if (capped && mask_writes) return acl_grant::others_write;
  }
  return acl_grant::only_the_user_writes;
}

// Read on the open directory, so it is the ACL of the directory looked at. A file system
// without extended attributes or ACLs has none; an ACL that cannot be read is not known.
acl_grant access_acl_write_grant(int directory) {
  const ssize_t length = fgetxattr(directory, "system.posix_acl_access", acl_room, sizeof acl_room);
  if (length >= 0) return write_grant_of(acl_room, static_cast<std::size_t>(length));
  return errno == ENODATA || errno == ENOTSUP || errno == EOPNOTSUPP ? acl_grant::none
                                                                     : acl_grant::unknown;
}
#else
acl_grant access_acl_write_grant(int) {
  return acl_grant::none;
}
#endif

// Whether a user other than the run's may put names into the directory (and so plant one that
// the run then writes through): its group or everyone by the mode, or anyone the directory's ACL
// lets write. Sticky or not: a sticky bit keeps the names others plant from the run's delete.
// A directory whose ACL cannot be read counts as shared.
bool others_may_write(int directory, const struct stat& sb) {
  switch (access_acl_write_grant(directory)) {
    case acl_grant::none:
      return (sb.st_mode & (S_IWOTH | S_IWGRP)) != 0;
    case acl_grant::only_the_user_writes:
      return false;
    case acl_grant::others_write:
    case acl_grant::unknown:
      break;
  }
  return true;
}

// Whether directory is the run's user's private directory, the one the files part makes.
bool is_private_directory(const char* directory) {
  char name[sizeof shared_temporary_directory + sizeof private_directory_stem + 24];
  path_builder path(name, sizeof name);
  path.append(shared_temporary_directory);
  path.append(private_directory_stem);
  path.append_decimal(geteuid());
  return path.fits() && std::strcmp(directory, name) == 0;
}

// Where a file of the run is opened, deleted or looked at: the directory holding it, open, and
// the file's name in it. Every call on the file is made relative to that descriptor, so the
// directory looked at is the one written in, whatever is renamed meanwhile.
class place {
 public:
  place() = default;
  place(const place&) = delete;
  place& operator=(const place&) = delete;
  ~place() {
    if (directory_ >= 0) ::close(directory_);
  }

  failure find(const char* path) {
    const char* slash = std::strrchr(path, '/');
    name_ = slash == nullptr ? path : slash + 1;
    if (*name_ == '\0') return failure::access_denied;  // a directory is not the file
    if (slash == nullptr) {
      std::memcpy(directory_room, ".", 2);
    } else {
      const std::size_t length = slash == path ? 1 : static_cast<std::size_t>(slash - path);
      if (length >= sizeof directory_room) return failure::path_not_found;
      std::memcpy(directory_room, path, length);
      directory_room[length] = '\0';
    }
    return is_private_directory(directory_room) ? open_private() : open_any();
  }

  int directory() const { return directory_; }
  const char* name() const { return name_; }
  // Whether another user may have planted what is at the name.
  bool shared() const { return shared_; }

  // Whether the name still leads to the open file itself (not through a link).
  bool names(int fd) const {
    struct stat at_name, opened;
    return fstatat(directory_, name_, &at_name, AT_SYMLINK_NOFOLLOW) == 0 &&
           fstat(fd, &opened) == 0 && same_file(at_name, opened);
  }

 private:
  // The directory is taken as the path names it, through links. One the user may pass through
  // but not read is held for its name alone; its ACL cannot be read then.
  failure open_any() {
    directory_ = ::open(directory_room, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#ifdef O_PATH
    if (directory_ < 0 && errno == EACCES)
      directory_ = ::open(directory_room, O_PATH | O_DIRECTORY | O_CLOEXEC);
#endif
    if (directory_ < 0) return errno == ENOENT ? failure::path_not_found : last_failure();
    struct stat sb;
    shared_ = fstat(directory_, &sb) != 0 || others_may_write(directory_, sb);
    return failure::none;
  }

  // The private directory is made when missing, and taken only when it is a real directory (not
  // a link to one), the user's own, and no one else may write in it: another user can make the
  // name first, under /tmp, and anything of theirs is refused, as every refused open is.
  failure open_private() {
    (void)mkdir(directory_room, 0700);
    directory_ = ::open(directory_room, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (directory_ < 0) {
      const failure why = last_failure();
      return why == failure::no_more_search_handles ? why : failure::access_denied;
    }
    struct stat sb;
    if (fstat(directory_, &sb) != 0 || !S_ISDIR(sb.st_mode) || sb.st_uid != geteuid() ||
        others_may_write(directory_, sb))
      return failure::access_denied;
    shared_ = false;
    return failure::none;
  }

  int directory_ = -1;
  const char* name_ = "";
  bool shared_ = true;
};

// What the name leads to after the delete is written to only when no other user can have set it
// as a trap: a FIFO or a socket would hold or swallow the records (and a FIFO's open could wait
// for a reader), and in a directory others may write another user's file would hand that user
// the records, and a file with a second name (linked in after the delete, or left when the
// delete failed) would carry them to wherever that name lives. Hardened systems apply this rule
// to sticky directories (protected FIFOs and regular files); the program keeps it itself, for
// every directory others may write, with the links that systems without protected hard links
// let anyone make. Looked at on the open descriptor, not the path, so nothing can be swapped in
// between.
bool safe_to_write(int fd, const place& at) {
  struct stat sb;
  if (fstat(fd, &sb) != 0) return false;
  if (!S_ISREG(sb.st_mode) && !S_ISCHR(sb.st_mode)) return false;
  if (sb.st_uid == geteuid() && sb.st_nlink <= 1) return true;
  return !at.shared();
}

// The file's opens never wait (a FIFO); once it is known to be a file or a device, its writes
// wait as usual again.
bool make_blocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags != -1 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

}  // namespace

namespace {

// A listing takes the 64-bit forms where the C library has both: on a 32-bit host the plain
// ones fail with EOVERFLOW on a directory whose entry offsets or inode numbers do not fit in
// 32 bits, as a large file system's do.
#if defined(__GLIBC__)
using large_stat = struct stat64;
const struct dirent64* read_entry(DIR* directory) {
  return readdir64(directory);
}
int stat_entry(int fd, const char* name, large_stat* sb) {
  return fstatat64(fd, name, sb, AT_SYMLINK_NOFOLLOW);
}
#else
using large_stat = struct stat;
const struct dirent* read_entry(DIR* directory) {
  return readdir(directory);
}
int stat_entry(int fd, const char* name, large_stat* sb) {
  return fstatat(fd, name, sb, AT_SYMLINK_NOFOLLOW);
}
#endif

class posix_files_part final : public file_port {
 public:
  // A file without any write permission stands for a read-only file: like the read-only
  // attribute elsewhere, it can be neither deleted nor opened for writing (even by root, who
  // passes every permission check). Unlinking ignores locks, so the file is opened and locked
  // first, and unlinked while the lock is held: a file another process holds is refused, as a
  // host with share modes refuses it, and one that another run has just put in its place is
  // left alone.
  failure delete_file(const char* path) override {
    place at;
    if (const failure found_place = at.find(path); found_place != failure::none) return found_place;
    struct stat found;
    if (fstatat(at.directory(), at.name(), &found, AT_SYMLINK_NOFOLLOW) != 0) return last_failure();
    // The run never opens through a link, so nothing can hold one.
    if (S_ISLNK(found.st_mode)) return none_or_last(unlinkat(at.directory(), at.name(), 0));
    if (is_read_only(found)) return failure::access_denied;
    const int fd = open_without_following(at);
    if (fd < 0) return last_failure();
    failure outcome = lock_exclusively(fd);
    if (outcome == failure::none && at.names(fd))
      outcome = none_or_last(unlinkat(at.directory(), at.name(), 0));
    ::close(fd);  // gives up the lock
    return outcome;
  }

  open_result open_file(const char* path, open_mode mode) override {
    if (mode == open_mode::read_existing) return open_existing(path);
    place at;
    if (const failure found_place = at.find(path); found_place != failure::none)
      return {null_handle, found_place};
    if (mode == open_mode::read_write_always) return create_or_take(at);
    return held_for_this_process(openat(at.directory(), at.name(),
                                        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC),
                                 at);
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

  // A name in the program's directory is $TMPDIR/name, or /tmp/survey-<user>/name when TMPDIR is
  // unset or empty; any other name is taken as it stands.
  bool host_path(const char* program_directory, const char* program_name, char* out,
                 std::size_t cap) override {
    return posix_host_path(program_directory, program_name, std::getenv("TMPDIR"), geteuid(), out,
                           cap);
  }

  char path_list_separator() override { return ':'; }

  // Kinds come from lstat, so a link is listed as what it is, never as what it points to.
  io_result list_directory(const char* path, char* out, std::size_t cap) override {
    DIR* const directory = opendir(path);
    if (directory == nullptr) return {0, last_failure()};
    listing_builder listing(out, cap);
    const int fd = dirfd(directory);
    errno = 0;
    while (const auto* entry = read_entry(directory)) {
      large_stat sb;
      const bool known = stat_entry(fd, entry->d_name, &sb) == 0;
      listing.add(known ? entry_kind(sb.st_mode) : directory_entry::other, entry->d_name);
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
  // An existing file for reading, shared: the message file, found along the search path.
  static open_result open_existing(const char* path) {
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

  static bool is_read_only(const struct stat& sb) {
    return S_ISREG(sb.st_mode) && (sb.st_mode & 0222) == 0;
  }

  static bool is_read_only_file(const place& at) {
    struct stat sb;
    return fstatat(at.directory(), at.name(), &sb, AT_SYMLINK_NOFOLLOW) == 0 && is_read_only(sb);
  }

  static directory_entry entry_kind(mode_t mode) {
    if (S_ISDIR(mode)) return directory_entry::directory;
    return S_ISREG(mode) ? directory_entry::file : directory_entry::other;
  }

  static bool is_directory(int fd) {
    struct stat sb;
    return fstat(fd, &sb) == 0 && S_ISDIR(sb.st_mode);
  }

  // Opens an existing file for its lock alone, whatever its permission bits let this user do
  // with it, never through a link and never waiting (a FIFO).
  static int open_without_following(const place& at) {
    constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    constexpr int accesses[] = {O_RDWR, O_WRONLY, O_RDONLY};
    int fd = -1;
    for (const int access : accesses) {
      fd = openat(at.directory(), at.name(), access | flags);
      if (fd >= 0) break;
    }
    return fd;
  }

  // A new file is created exclusively; an existing one is taken only when its lock is free. A
  // run that finds the name taken again after it locked has lost the file to another run.
  static open_result create_or_take(const place& at) {
    constexpr int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int created = openat(at.directory(), at.name(), flags | O_CREAT | O_EXCL, 0666);
    // The directory is open: a create finds no name only when that directory has been removed.
    if (created < 0 && errno == ENOENT) return {null_handle, failure::path_not_found};
    if (created >= 0 || errno != EEXIST) return held_for_this_process(created, at);
    if (is_read_only_file(at)) return {null_handle, failure::access_denied};
    const int existing = openat(at.directory(), at.name(), flags);
    // Gone between the two opens: another run is replacing it.
    if (existing < 0 && errno == ENOENT) return {null_handle, failure::sharing_violation};
    return held_for_this_process(existing, at);
  }

  // "Never shared with another process" is an exclusive lock held from the open to the close,
  // on the file the path names once the lock is held. A device is never locked: the run never
  // closes one. What is not safe to write to is refused before anything is asked or written.
  static open_result held_for_this_process(int fd, const place& at) {
    if (fd < 0) return {null_handle, last_failure()};
    fd = above_standard_descriptors(fd);
    if (fd < 0) return {null_handle, last_failure()};
    if (!safe_to_write(fd, at) || !make_blocking(fd)) {
      ::close(fd);
      return {null_handle, failure::access_denied};
    }
    struct stat sb;
    if (fstat(fd, &sb) == 0 && S_ISCHR(sb.st_mode)) return {handle(fd), failure::none};
    failure why = lock_exclusively(fd);
    if (why == failure::none && !at.names(fd)) why = failure::sharing_violation;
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
