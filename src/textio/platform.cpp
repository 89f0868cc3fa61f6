// platform.cpp — the host's own platform: POSIX calls, one per operation.
#include "platform.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace textio {

namespace {

io_result done(ssize_t n) {
  return n < 0 ? io_result{0, errno} : io_result{n, 0};
}
int zero_or_errno(int rc) {
  return rc < 0 ? errno : 0;
}

class posix_platform final : public platform {
 public:
  // The standard handles are taken once, at the start of the run: a descriptor that was closed
  // then stays a null handle, even after a later open has reused its number.
  handle std_handle(std_stream s) override {
    const auto index = static_cast<std::size_t>(s);
    if (!taken_[index]) {
      const int fd = static_cast<int>(index);
      std_handles_[index] = fcntl(fd, F_GETFD) == -1 ? null_handle : fd;
      taken_[index] = true;
    }
    return std_handles_[index];
  }

  bool is_terminal(handle h) override { return isatty(h) == 1; }

  bool is_character_device(handle h) override {
    struct stat sb;
    return fstat(h, &sb) == 0 && S_ISCHR(sb.st_mode);
  }

  io_result read(handle h, void* buf, std::size_t n) override {
    ssize_t got;
    do
      got = ::read(h, buf, n);
    while (got < 0 && errno == EINTR);
    return done(got);
  }

  io_result read_console(handle h, void* buf, std::size_t n) override {
    if (n < 2) return {0, EINVAL};
    io_result r = read(h, buf, n - 1);  // room for the CR that goes before the LF
    auto* bytes = static_cast<char*>(buf);
    if (r.error == 0 && r.count > 0 && bytes[r.count - 1] == '\n') {
      bytes[r.count - 1] = '\r';
      bytes[r.count] = '\n';
      ++r.count;
    }
    return r;
  }

  io_result write(handle h, const void* buf, std::size_t n) override {
    ssize_t put;
    do
      put = ::write(h, buf, n);
    while (put < 0 && errno == EINTR);
    return done(put);
  }

  // A file without any write permission stands for a read-only file: like the read-only
  // attribute elsewhere, it can be neither deleted nor opened for writing (even by root, who
  // passes every permission check).
  int delete_file(const char* path) override {
    if (is_read_only_file(path)) return EACCES;
    return zero_or_errno(unlink(path));
  }

  open_result open_file(const char* path, open_mode mode) override {
    int fd = -1;
    switch (mode) {
      case open_mode::read_write_create:
        if (is_read_only_file(path)) return open_result{null_handle, EACCES};
        fd = ::open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        break;
      case open_mode::read_only:
        fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        break;
      case open_mode::read_existing:
        fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        break;
    }
    if (fd >= 0 && mode == open_mode::read_existing && is_directory(fd)) {
      ::close(fd);
      return open_result{null_handle, EISDIR};  // a directory is not the file looked for
    }
    if (fd >= 0) fd = above_standard_descriptors(fd);
    return fd < 0 ? open_result{null_handle, errno} : open_result{fd, 0};
  }

  int lock_exclusive(handle h) override { return zero_or_errno(flock(h, LOCK_EX | LOCK_NB)); }

  int seek(handle h, std::int64_t offset) override {
    return lseek(h, offset, SEEK_SET) < 0 ? errno : 0;
  }

  int truncate_at_position(handle h) override {
    const off_t here = lseek(h, 0, SEEK_CUR);
    if (here < 0) return errno;
    return zero_or_errno(ftruncate(h, here));
  }

  io_result file_size(handle h) override {
    struct stat sb;
    if (fstat(h, &sb) != 0) return {0, errno};
    return {static_cast<std::int64_t>(sb.st_size), 0};
  }

  int close(handle h) override { return zero_or_errno(::close(h)); }

  std::int64_t get_env(const char* name, char* buf, std::size_t cap) override {
    const char* value = std::getenv(name);
    if (value == nullptr) return -1;
    const std::size_t len = std::strlen(value);
    if (len < cap) std::memcpy(buf, value, len + 1);
    return static_cast<std::int64_t>(len);
  }

  [[noreturn]] void exit_process(int code) override { _exit(code); }

 private:
  static bool is_read_only_file(const char* path) {
    struct stat sb;
    return lstat(path, &sb) == 0 && S_ISREG(sb.st_mode) && (sb.st_mode & 0222) == 0;
  }

  static bool is_directory(int fd) {
    struct stat sb;
    return fstat(fd, &sb) == 0 && S_ISDIR(sb.st_mode);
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

  bool taken_[3] = {false, false, false};
  handle std_handles_[3] = {null_handle, null_handle, null_handle};
};

posix_platform the_host;
platform* current = &the_host;

}  // namespace

platform& host_platform() {
  return the_host;
}
platform& os() {
  return *current;
}

platform* install_platform(platform* p) {
  platform* previous = current;
  current = p != nullptr ? p : &the_host;
  return previous;
}

}  // namespace textio
