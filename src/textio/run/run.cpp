// run.cpp — start_run.
#include "textio/run/run.h"

#include <new>

#include "textio/arithmetic/extended.h"
#include "textio/report/error_report.h"
#include "textio/run/run_context.h"
#include "textio/statements/run_frame.h"

namespace textio {

namespace {

// The run's state lives in static room rather than on the stack, so the run needs no more stack
// than a plain C program; it ends with the frame, also when a test's platform ends the run by
// throwing. Runs started here never nest.
class run_in_static_room {
 public:
  run_in_static_room(platform& host, const runtime_settings& settings)
      : run_(new (room_) run_context(host, settings)) {}
  ~run_in_static_room() { run_->~run_context(); }
  run_context& run() const { return *run_; }
  run_in_static_room(const run_in_static_room&) = delete;
  run_in_static_room& operator=(const run_in_static_room&) = delete;

 private:
  alignas(run_context) static inline unsigned char room_[sizeof(run_context)];
  run_context* run_;
};

}  // namespace

void start_run(platform& host, const runtime_settings& settings, void (*main_procedure)()) {
  set_up_arithmetic();
  const run_in_static_room room(host, settings);
  run_context& run = room.run();
  run.os().begin_run();
  // Take the standard handles before anything is opened (the error handle is never used).
  run.os().std_handle(std_stream::input);
  run.os().std_handle(std_stream::output);
  run.os().std_handle(std_stream::error);
  if (main_procedure != nullptr) main_procedure();
  check_status(run, stop_run(run));
  exit_run(run, 0);
}

}  // namespace textio
