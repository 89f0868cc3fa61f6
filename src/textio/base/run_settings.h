// run_settings.h — what the program fixes for its whole run and hands to start_run: buffer size,
// the pause, the bounds of its subscripts, the message file that words its reports, the
// directory it names its own files in and the layout of its progress line. The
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

// One step of the progress line's fixed layout.
enum class layout_step {
  skip_column,      // the first column is left empty until the first item arrives
  item,             // the next item, as it comes (integers in integer_width columns)
  request_advance,  // the next console record continues this line
};

struct progress_layout {
  const layout_step* steps = nullptr;  // none: every item is written as it comes
  std::size_t step_count = 0;
  std::size_t integer_width = 12;
};

struct runtime_settings {
  std::size_t buffer_size = 8192;  // every disk file's buffer (a character device gets less)
  bool pause_at_exit = true;       // exit_run waits for Enter first
  subscript_bounds subscripts;
  message_file_identity message_file;
  information_texts information;
  // The absolute directory the program names its own files in; where a name in it lives is the
  // host's policy (empty: every name holds as it stands).
  const char* program_directory = "";
  progress_layout progress;
};

}  // namespace textio
