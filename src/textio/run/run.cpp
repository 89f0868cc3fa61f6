// run.cpp — start_run.
#include "textio/run/run.h"

#include <cstring>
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

// The text a person asked for with the first "--help" or "--version", or nullptr for a run.
const char* information_asked_for(const information_texts& texts, command_line arguments) {
  for (int i = 1; i < arguments.count; ++i) {
    if (std::strcmp(arguments.words[i], "--help") == 0) return texts.usage;
    if (std::strcmp(arguments.words[i], "--version") == 0) return texts.version;
  }
  return nullptr;
}

// Answered before the run connects or opens anything, so asking cannot cost the last results;
// no pause follows. Standard output refusing the text is the program's usual failure status.
[[noreturn]] void answer_information(platform& host, const char* text) {
  const handle out = host.std_handle(std_stream::output);
  const std::size_t length = std::strlen(text);
  const io_result written =
      out == null_handle ? io_result{0, failure::other} : host.write(out, text, length);
  const bool complete =
      written.error == failure::none && written.count == static_cast<std::int64_t>(length);
  host.exit_process(complete ? 0 : 4);
  __builtin_unreachable();  // the host's exit never returns
}

// A main procedure of either kind: the program's own, which names no run, or one handed its run.
struct main_procedure {
  void (*plain)() = nullptr;
  void (*given_the_run)(run_context&) = nullptr;

  void operator()(run_context& run) const {
    if (plain != nullptr) plain();
    if (given_the_run != nullptr) given_the_run(run);
  }
};

[[noreturn]] void run_main_procedure(platform& host, const runtime_settings& settings,
                                     main_procedure procedure, command_line arguments) {
  set_up_arithmetic();
  const run_in_static_room room(host, settings);
  run_context& run = room.run();
  run.os().begin_run();
  // Take the standard handles before anything is opened (the error handle is never used).
  run.os().std_handle(std_stream::input);
  run.os().std_handle(std_stream::output);
  run.os().std_handle(std_stream::error);
  if (const char* text = information_asked_for(settings.information, arguments))
    answer_information(run.os(), text);
  procedure(run);
  check_status(run, stop_run(run));
  exit_run(run, 0);
}

}  // namespace

void start_run(platform& host, const runtime_settings& settings, void (*procedure)(),
               command_line arguments) {
  run_main_procedure(host, settings, main_procedure{.plain = procedure}, arguments);
}

void start_run(platform& host, const runtime_settings& settings, void (*procedure)(run_context&),
               command_line arguments) {
  run_main_procedure(host, settings, main_procedure{.given_the_run = procedure}, arguments);
}

}  // namespace textio
