// platform.h — the only door to the operating system: standard handles, reads, writes, the
// coordinate file's open/lock/position/close, the environment and process exit. Tests replace
// the current platform to fail any call.
#pragma once

#include <cstddef>
#include <cstdint>

namespace textio {

using handle = int;
inline constexpr handle null_handle = -1;

enum class std_stream { input, output, error };

// count is meaningful when error is 0; error is the host's errno otherwise.
struct io_result {
  std::int64_t count;
  int error;
};

enum class open_mode {
  read_write_create,  // create if absent, never through a symbolic link, mode 0666 before umask
  read_only,          // existing file, never through a symbolic link at the last component
  read_existing,      // existing file, links followed (the message file)
};

struct open_result {
  handle h;
  int error;  // 0 on success
};

class platform {
 public:
  virtual ~platform() = default;

  // A closed descriptor is a null handle.
  virtual handle std_handle(std_stream s) = 0;
  virtual bool is_terminal(handle h) = 0;
  virtual bool is_character_device(handle h) = 0;

  // Plain block read; 0 bytes is the end of the input.
  virtual io_result read(handle h, void* buf, std::size_t n) = 0;
  // One line typed at a terminal, delivered as its bytes followed by CR LF (a line ended by
  // Ctrl-D without a newline comes as typed); 0 bytes is Ctrl-D at the start of a line.
  virtual io_result read_console(handle h, void* buf, std::size_t n) = 0;
  virtual io_result write(handle h, const void* buf, std::size_t n) = 0;

  virtual int delete_file(const char* path) = 0;  // 0 or errno
  virtual open_result open_file(const char* path, open_mode mode) = 0;
  virtual int lock_exclusive(handle h) = 0;  // non-blocking; 0 or errno (EWOULDBLOCK when held)
  virtual int seek(handle h, std::int64_t offset) = 0;  // from the start; 0 or errno
  virtual int truncate_at_position(handle h) = 0;       // cut the file at its position
  virtual io_result file_size(handle h) = 0;
  virtual int close(handle h) = 0;

  // Length of the variable's value (copied, NUL-terminated, when it is shorter than cap),
  // or -1 when the variable is not set.
  virtual std::int64_t get_env(const char* name, char* buf, std::size_t cap) = 0;

  [[noreturn]] virtual void exit_process(int code) = 0;
};

// The platform in use; the host's own unless a test has installed another.
platform& os();
// Installs p (nullptr restores the host's own) and returns the previous one.
platform* install_platform(platform* p);
platform& host_platform();

}  // namespace textio
