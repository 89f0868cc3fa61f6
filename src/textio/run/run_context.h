// run_context.h — one run of the program: everything a run keeps, in one object. A run builds
// it fresh (start_run; a test builds its own), and while it lives it is the run in progress that
// every statement works on. Its end gives back what the run still holds, through its platform.
#pragma once

#include "textio/base/run_settings.h"
#include "textio/host/platform.h"
#include "textio/report/error_report.h"
#include "textio/report/message_file.h"
#include "textio/statements/console_reader.h"
#include "textio/statements/record_writer.h"
#include "textio/units/units.h"

namespace textio {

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

 private:
  platform* os_;
  run_context* enclosing_;  // the run in progress before this one began (none in the program)
};

// The run in progress.
run_context& current_run();

}  // namespace textio
