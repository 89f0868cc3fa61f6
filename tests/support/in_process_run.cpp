// in_process_run.cpp — whole runs of the program inside the test process.
#include "in_process_run.h"

#include "forwarding_platform.h"
#include "survey/dialogue.h"
#include "survey/driver.h"
#include "textio/console_reader.h"
#include "textio/error_report.h"
#include "textio/message_file.h"
#include "textio/record_writer.h"
#include "textio/run_frame.h"
#include "textio/units.h"

namespace textio::testing_support {

namespace {

// Thrown only by the budget when its calls are used up, and caught only in run(), which turns it
// into ran_away.
struct runaway_run {};

// Counts the calls of a run and stops one that goes on past its limit.
class call_budget : public forwarding_platform {
 public:
  call_budget(platform& inner, std::size_t limit) : forwarding_platform(inner), left_(limit) {}

  // Each override spends one call before passing it on; exit_process is not overridden here, so it
  // goes to the inner platform without being counted.
  handle std_handle(std_stream s) override { return spend().std_handle(s); }
  bool is_terminal(handle h) override { return spend().is_terminal(h); }
  bool is_character_device(handle h) override { return spend().is_character_device(h); }
  io_result read(handle h, void* buf, std::size_t n) override { return spend().read(h, buf, n); }
  io_result read_console(handle h, void* buf, std::size_t n) override {
    return spend().read_console(h, buf, n);
  }
  io_result write(handle h, const void* buf, std::size_t n) override {
    return spend().write(h, buf, n);
  }
  int delete_file(const char* path) override { return spend().delete_file(path); }
  open_result open_file(const char* path, open_mode mode) override {
    return spend().open_file(path, mode);
  }
  int lock_exclusive(handle h) override { return spend().lock_exclusive(h); }
  int seek(handle h, std::int64_t offset) override { return spend().seek(h, offset); }
  int truncate_at_position(handle h) override { return spend().truncate_at_position(h); }
  io_result file_size(handle h) override { return spend().file_size(h); }
  int close(handle h) override { return spend().close(h); }
  std::int64_t get_env(const char* name, char* buf, std::size_t cap) override {
    return spend().get_env(name, buf, cap);
  }

  // Used once the run has ended, so the closing calls of the reset cannot throw outside the try.
  void unlimit() { left_ = SIZE_MAX; }

 private:
  // With a limit of 3, three calls pass and the fourth throws before it reaches the host; left_
  // stays 0, so every later call throws as well.
  platform& spend() {
    if (left_ == 0) throw runaway_run{};
    --left_;
    return inner();
  }
  std::size_t left_;
};

}  // namespace

// Called before and after each run and in the destructor, so nothing a run's pieces keep carries
// into the next run.
void reset_run_wide_state() {
  textio::reset_units();
  textio::reset_record_writer();
  textio::reset_console_reader();
  textio::reset_run_frame();
  textio::reset_error_report();
  textio::reset_message_file();
  survey::RESETCALC();
}

in_process_run::in_process_run(std::string input) {
  host.input = std::move(input);
  // coords_path reads the same TMPDIR entry, so the coordinates file of a run is looked up where
  // the run writes it.
  host.environment["TMPDIR"] = in_memory_tmpdir;
}

in_process_run::~in_process_run() {
  // Resets again and installs no platform, so nothing refers to this object's host once it is
  // gone.
  reset_run_wide_state();
  textio::install_platform(nullptr);
}

int in_process_run::run(textio::platform* front) {
  reset_run_wide_state();
  // A front platform given by the caller is counted in place of the host, so its own watching or
  // changing still applies under the limit.
  call_budget budget(front != nullptr ? *front : host, call_limit);
  textio::platform* previous = textio::install_platform(&budget);
  // Stays -1 when start_run returns without throwing process_exit.
  exit_code_ = -1;
  try {
    textio::start_run(survey::SURVEY);
  } catch (const textio::process_exit& e) {
    exit_code_ = e.code;
  } catch (const runaway_run&) {
    exit_code_ = ran_away;
  }
  // Close what the run left open (the message file stays open until the process ends) through
  // the platform that opened it.
  budget.unlimit();
  reset_run_wide_state();
  // The previous platform is put back only after the reset, so the closing calls still go through
  // the budget and the platform that opened the files.
  textio::install_platform(previous);
  return exit_code_;
}

std::string in_process_run::coords_path() const {
  const auto it = host.environment.find("TMPDIR");
  // A missing or empty TMPDIR gives "/tmp"; "/x" becomes "/x/coords.dat", while "/x/" keeps its
  // single slash.
  std::string dir = it == host.environment.end() || it->second.empty() ? "/tmp" : it->second;
  if (dir.back() != '/') dir += '/';
  return dir + "coords.dat";
}

std::optional<std::string> in_process_run::coords() const {
  const auto it = host.files.find(coords_path());
  // Gives nothing when the host holds no file of that name, so a run that never wrote the file is
  // told apart from one that left it empty.
  if (it == host.files.end()) return std::nullopt;
  return it->second.data;
}

}  // namespace textio::testing_support
