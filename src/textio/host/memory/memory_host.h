// memory_host.h — a host whose standard streams, files and environment are strings in memory,
// with the policies of a POSIX host: whole runs of the program inside another process (a checker
// replaying a hand-in, the tests, the benchmarks, the fuzz targets), nothing on the real disk.
#pragma once

#include <cstdint>
#include <map>
#include <set>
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
  std::set<std::string> directories;  // made or listed as directories, besides those files imply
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
  bool is_directory(const std::string& path) const;

  std::size_t input_pos_ = 0;
  std::intptr_t next_handle_ = 10;
  std::map<std::intptr_t, open_file_state> open_;
};

}  // namespace textio
