// platform_double.h — stand-ins for the host used by tests, benchmarks and fuzz targets: an
// in-memory host (standard streams and files held in strings) and a wrapper that fails the Nth
// platform call or makes the Nth write short.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform.h"

namespace textio {

// Thrown by memory_platform::exit_process so an in-process run can end without ending the
// test process.
struct process_exit {
  int code;
};

class memory_platform : public platform {
 public:
  struct file {
    std::string data;
    bool read_only = false;         // opening it for writing fails with EACCES
    bool locked_elsewhere = false;  // another process holds its lock
  };

  std::string input;                // standard input, consumed from the front
  std::size_t max_read = SIZE_MAX;  // largest block one read returns
  bool input_is_terminal = false;
  bool output_is_terminal = false;
  bool input_closed = false;
  bool output_closed = false;
  std::string output;                      // everything written to standard output
  std::vector<std::size_t> output_writes;  // the size of each write to standard output
  std::string error_output;                // standard error (must stay empty)
  std::map<std::string, file> files;
  std::map<std::string, std::string> environment;
  std::map<std::string, int> missing_directories;  // path prefix -> errno for opens below it

  handle std_handle(std_stream s) override;
  bool is_terminal(handle h) override;
  bool is_character_device(handle h) override;
  io_result read(handle h, void* buf, std::size_t n) override;
  io_result read_console(handle h, void* buf, std::size_t n) override;
  io_result write(handle h, const void* buf, std::size_t n) override;
  int delete_file(const char* path) override;
  open_result open_file(const char* path, open_mode mode) override;
  int lock_exclusive(handle h) override;
  int seek(handle h, std::int64_t offset) override;
  int truncate_at_position(handle h) override;
  io_result file_size(handle h) override;
  int close(handle h) override;
  std::int64_t get_env(const char* name, char* buf, std::size_t cap) override;
  [[noreturn]] void exit_process(int code) override;

  std::size_t open_handles() const { return open_.size(); }

 private:
  struct open_file_state {
    std::string path;
    std::int64_t position = 0;
    bool writable = false;
  };
  std::size_t input_pos_ = 0;
  handle next_handle_ = 10;
  std::map<handle, open_file_state> open_;
};

// Passes every call to an inner platform, numbering them from 1; the call numbered fail_at
// fails with fail_errno instead (a write numbered short_at writes one byte less than asked).
class fault_platform : public platform {
 public:
  explicit fault_platform(platform& inner) : inner_(inner) {}

  long fail_at = 0;
  int fail_errno = 5;  // EIO
  long short_at = 0;
  std::vector<std::string> calls;  // the name of every call made, in order

  handle std_handle(std_stream s) override;
  bool is_terminal(handle h) override;
  bool is_character_device(handle h) override;
  io_result read(handle h, void* buf, std::size_t n) override;
  io_result read_console(handle h, void* buf, std::size_t n) override;
  io_result write(handle h, const void* buf, std::size_t n) override;
  int delete_file(const char* path) override;
  open_result open_file(const char* path, open_mode mode) override;
  int lock_exclusive(handle h) override;
  int seek(handle h, std::int64_t offset) override;
  int truncate_at_position(handle h) override;
  io_result file_size(handle h) override;
  int close(handle h) override;
  std::int64_t get_env(const char* name, char* buf, std::size_t cap) override;
  [[noreturn]] void exit_process(int code) override;

 private:
  bool failing(const char* name);  // records the call and says whether it is the one to fail
  platform& inner_;
};

}  // namespace textio
