// platform_double.h — stand-ins for the host used by tests, benchmarks and fuzz targets: an
// in-memory host (standard streams and files held in strings, with the policies of a POSIX host)
// and a wrapper that fails the Nth platform call or makes the Nth write short.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "textio/host/forwarding_platform.h"
#include "textio/host/platform.h"

namespace textio {

// Thrown by memory_platform::exit_process so an in-process run can end without ending the
// test process.
struct process_exit {
  int code;
};

// Standard streams, files and the environment are the host's in memory; memory itself, begin_run
// and the joining of a PATH entry to a name are passed on to the host's own platform, whose
// policies this host shares.
class memory_platform : public forwarding_platform {
 public:
  memory_platform() : forwarding_platform(host_platform()) {}

  struct file {
    std::string data;
    bool read_only = false;         // opening it for writing fails: access denied
    bool locked_elsewhere = false;  // another process holds it: sharing violation
    // The delete is refused (access denied) though the file opens for writing, as in a directory
    // that refuses the unlink: an old file survives to be cut off by the first record.
    bool undeletable = false;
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
  unsigned long user = 1000;  // the run's user, whose private directory holds the program's files
  std::map<std::string, failure> missing_directories;  // path prefix -> how opens below it fail

  // Every call of the port, from its table. The standard streams, the files, the environment and
  // the program's directory mapped through it are served here; exit_process ends the in-process
  // run by throwing process_exit; memory, begin_run and the path rules are passed on.
#define PORT_CALL(part, returns, result, name, parameters, ...) \
  TEXTIO_ATTRIBUTES_##returns result name parameters override;
#include "textio/host/port_calls.def"
#undef PORT_CALL

  std::size_t open_handles() const {
    return open_.size();
  }

 private:
  struct open_file_state {
    std::string path;
    std::int64_t position = 0;
    bool writable = false;
  };
  bool file_on_the_way(const std::string& path) const;

  std::size_t input_pos_ = 0;
  std::intptr_t next_handle_ = 10;
  std::map<std::intptr_t, open_file_state> open_;
};

// Passes every call to an inner platform, numbering them from 1; the call numbered fail_at
// fails with `fail_with` instead (a write numbered short_at writes one byte less than asked).
class fault_platform : public forwarding_platform {
 public:
  using forwarding_platform::forwarding_platform;

  long fail_at = 0;
  failure fail_with = failure::other;
  long short_at = 0;
  // When set, only the calls of this name on this handle are numbered toward fail_at: "the
  // second write on the file's handle".
  const char* only_call = nullptr;
  handle only_handle = null_handle;
  // When off, allocate and release pass through unnumbered, for tests that follow the I/O calls.
  bool numbers_memory_calls = true;
  std::vector<std::string> calls;  // the name of every call made, in order

  io_result write(handle h, const void* buf, std::size_t n) override;

 protected:
  failure before_call(const port_call& call) override;
};

// One port call as before_call sees it.
struct seen_call {
  std::string name;
  handle h = null_handle;
  std::string path;  // the file name the call works on, if any
  friend bool operator==(const seen_call&, const seen_call&) = default;
};

// Keeps every call as before_call sees it, in order, and lets each one through.
class call_recorder : public forwarding_platform {
 public:
  using forwarding_platform::forwarding_platform;
  std::vector<seen_call> seen;

 protected:
  failure before_call(const port_call& call) override {
    seen.push_back({call.name, call.h, call.path == nullptr ? "" : call.path});
    return failure::none;
  }
};

}  // namespace textio
