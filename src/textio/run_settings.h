// run_settings.h — what the program fixes for its whole run and hands to start_run: buffer size,
// the pause, the bounds of its subscripts and the message file that words its reports. The
// run-time itself knows none of these values; the program supplies them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace textio {

struct subscript_bounds {
  std::int32_t first = 1;
  std::int32_t last = 0;  // below first: no subscript is valid until the program says
};

struct message_file_identity {
  const char* name = "";             // looked for in the current directory, then along PATH
  const char* name_in_reports = "";  // how the fallback line names it
  const char* signature = "";        // the first bytes of an accepted file
};

// The only arguments a run answers: a person asking what the program is. Each text is written
// to standard output as it stands, and the process ends without touching any file.
struct information_texts {
  const char* usage = "";    // for --help
  const char* version = "";  // for --version
};

struct runtime_settings {
  std::size_t buffer_size = 8192;  // every disk file's buffer (a character device gets less)
  bool pause_at_exit = true;       // exit_run waits for Enter first
  subscript_bounds subscripts;
  message_file_identity message_file;
  information_texts information;
};

// The settings of the run in progress; tests may shrink the buffer.
runtime_settings& run_settings();

}  // namespace textio
