// run_context.h — one run of the program: everything a run keeps, in one object. A run builds
// it fresh (start_run; a test builds its own), and while it lives it is the run in progress that
// every statement works on. Its end gives back what the run still holds, through its platform.
#pragma once

#include "console_reader.h"
#include "error_report.h"
#include "message_file.h"
#include "platform.h"
#include "record_writer.h"
#include "run_settings.h"
#include "units.h"

namespace textio {

// The longest host path of a file the program names, with its terminating NUL.
inline constexpr std::size_t host_path_capacity = 4096;

// Room for the file names a run builds: the coordinate file's host path and the search for the
// message file along PATH. Too large for the stack of a run that needs no more stack than a plain
// C program; each is filled and used within one call, so every run may share the one room.

struct path_room {
  char host_path[host_path_capacity];
  char search_value[path_value_capacity];
  char search_entry[longest_path_entry + 1 + longest_message_file_name + 1];
};

class run_context {
 public:
  explicit run_context(platform& host, const runtime_settings& settings = {});
  ~run_context();
  run_context(const run_context&) = delete;
  run_context& operator=(const run_context&) = delete;

  // The host every later call goes to (a test may put a wrapper in front halfway).
  void use(platform& host) { os_ = &host; }

  platform& os() { return *os_; }
  runtime_settings settings;
  unit_state units;
  writer_state writer;
  reader_state reader;
  message_file_state message_file;
  statement_position position;
  static inline path_room paths{};  // shared by every run (see path_room)

 private:
  platform* os_;
  run_context* enclosing_;  // the run in progress before this one began (none in the program)
};

// The run in progress.
run_context& current_run();

}  // namespace textio
