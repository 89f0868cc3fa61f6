// posix_console.cpp — the POSIX console: the standard descriptors, a terminal as the console, and
// reads and writes that wait on a standard stream a parent left non-blocking.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "textio/host/host_of_parts.h"
#include "textio/host/posix/posix_errors.h"
#include "textio/host/posix/posix_host.h"

namespace textio {

namespace {

using posix::done;
using posix::fd_of;

// Waits until the descriptor is ready for the event; false when it cannot be waited on.
bool wait_until_ready(int fd, short event) {
  pollfd ready{fd, event, 0};
  int rc;
  do
    rc = poll(&ready, 1, -1);
  while (rc < 0 && errno == EINTR);
  return rc > 0;
}

// An interrupted call is made again; a standard stream with nothing to read (or no room to
// write) yet is waited on, as a blocking one would be: it is the one kind of descriptor a parent
// may have left non-blocking.
bool call_again(int fd, short event) {
  if (errno == EINTR) return true;
  return errno == EAGAIN && wait_until_ready(fd, event);
}

class posix_console_part final : public console_port {
 public:
  // The standard handles are taken once, at the start of the run: a descriptor that was closed
  // then stays a null handle, even after a later open has reused its number.
  handle std_handle(std_stream s) override {
    const auto index = static_cast<std::size_t>(s);
    if (!taken_[index]) {
      const int fd = static_cast<int>(index);
      std_handles_[index] = fcntl(fd, F_GETFD) == -1 ? null_handle : handle(fd);
      taken_[index] = true;
    }
    return std_handles_[index];
  }

  // Only a terminal is a console here: a person types lines at it.
  bool is_console(handle h) override { return isatty(fd_of(h)) == 1; }

  io_result read(handle h, void* buf, std::size_t n) override {
    ssize_t got;
    do
      got = ::read(fd_of(h), buf, n);
    while (got < 0 && call_again(fd_of(h), POLLIN));
    return done(got);
  }

  // The terminal ends a line with LF; the run reads console lines ended by CR LF.
  io_result read_console(handle h, void* buf, std::size_t n) override {
    if (n < 2) return {0, failure::other};
    io_result r = read(h, buf, n - 1);  // room for the CR that goes before the LF
    auto* bytes = static_cast<char*>(buf);
    if (r.error == failure::none && r.count > 0 && bytes[r.count - 1] == '\n') {
      bytes[r.count - 1] = '\r';
      bytes[r.count] = '\n';
      ++r.count;
    }
    return r;
  }

  io_result write(handle h, const void* buf, std::size_t n) override {
    ssize_t put;
    do
      put = ::write(fd_of(h), buf, n);
    while (put < 0 && call_again(fd_of(h), POLLOUT));
    return done(put);
  }

 private:
  bool taken_[3] = {false, false, false};
  handle std_handles_[3] = {null_handle, null_handle, null_handle};
};

}  // namespace

console_port& posix_console() {
  return built_once<posix_console_part>();
}

}  // namespace textio
