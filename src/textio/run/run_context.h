// run_context.h — one run of the program: everything a run keeps, in one object. A run builds
// it fresh (start_run; a test builds its own, over the host it wants), and while it lives it is the
// run in progress that the program's statements enter (statement_entry.h). Below that entry every
// layer is handed the run, or the part of it that it works on. Its end gives back what the run
// still holds, through its platform.
#pragma once

#include "textio/base/run_settings.h"
#include "textio/host/platform.h"
#include "textio/report/report_run.h"

namespace textio {

class run_context : public report_run {
 public:
  explicit run_context(platform& host, const runtime_settings& settings = {});
  ~run_context();
  run_context(const run_context&) = delete;
  run_context& operator=(const run_context&) = delete;

 private:
  run_context* enclosing_;  // the run in progress before this one began (none in the program)
};

}  // namespace textio
