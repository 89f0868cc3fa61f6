// harness.h — runs the real build/survey as a process: answers through a pipe or a
// pseudo-terminal, a private TMPDIR and working directory, and everything it leaves behind.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/private_dir.h"

namespace e2e {

using host_fixtures::private_dir;

// A resource limit the child starts with (soft and hard alike).
struct resource_limit {
  int resource;
  rlim_t value;
};

// What a child inherits is set explicitly, whatever the test process itself inherited: every
// signal starts at its default action with none blocked.
struct run_options {
  std::string input;                       // bytes for standard input (a pipe)
  std::vector<std::string> args;           // extra command-line arguments
  std::map<std::string, std::string> env;  // set on top of a minimal environment
  std::vector<std::string> unset_env;      // removed from the environment
  std::string cwd;                         // working directory ("" = the TMPDIR directory)
  bool close_stdin = false;
  bool close_stdout = false;
  std::string stdout_file;  // redirect standard output to this file
  std::string program;      // "" = build/survey
  bool as_nobody = false;   // run as the unprivileged user 65534 (needs root)
  // When not 0, run as this user, with the group of the same number and no others (needs root).
  uid_t user = 0;
  // When set, the child has a mount namespace of its own in which this directory is /tmp, so a
  // run with TMPDIR unset never meets the machine's /tmp (needs root).
  std::string tmp_root;
  std::vector<resource_limit> limits;  // applied just before the program starts
  bool nonblocking_stdin = false;      // standard input's open file left non-blocking
  bool fixed_address_layout = false;   // no address-space randomisation: the same layout each run
  mode_t umask = 022;
  // When set, every flock() of the program fails with this error (the child ends with status 124
  // before the program starts when the kernel refuses the filter).
  int flock_error = 0;
  // When set, every unlink() of the program fails with this error (status 124 as above).
  int unlink_error = 0;
};

// Whether this test process may start programs as another user.
bool can_switch_user();
// Why a child cannot be given a /tmp of its own and run as another user ("" when it can).
std::string why_no_private_tmp();
// Why the unprivileged user cannot run the program with its files in dir ("" when it can). The
// program it runs is a copy in a place that user can enter, wherever the build tree lives.
std::string why_nobody_cannot_run_in(const std::string& dir);

struct run_result {
  std::string output;    // standard output
  std::string errors;    // standard error
  int exit_status = -1;  // -1 when killed by a signal
  int signal = 0;
};

std::string survey_binary();
std::string read_file(const std::string& path);
// A reviewed file of tests/e2e/golden.
std::string golden_file(const std::string& name);
std::optional<std::string> read_file_if_exists(const std::string& path);
void write_file(const std::string& path, const std::string& data);

// Runs the program with TMPDIR set to tmpdir and waits for it (at most 60 seconds).
run_result run_survey(const std::string& tmpdir, const run_options& options);

// A run whose standard input and output the test drives step by step: answers are sent when a
// prompt shows, and the reader of the output may go away at any point.
class live_run {
 public:
  live_run(const std::string& tmpdir, const run_options& options);
  ~live_run();
  live_run(const live_run&) = delete;
  live_run& operator=(const live_run&) = delete;
  // Waits until the output shows text after the previous match (false when the output ends).
  bool wait_for(const std::string& text);
  void send(const std::string& bytes);
  void close_input();
  void close_output_reader();  // the reader goes away; later writes meet a broken pipe
  // Waits until the program sleeps in the kernel (waiting for input) or has ended; true when
  // it sleeps.
  bool waits_for_input();
  // Closes the input, takes the rest of the output and waits for the end.
  run_result finish();
  const std::string& output() const { return result_.output; }

 private:
  bool pump();  // false when the output has ended
  int input_ = -1;
  int output_ = -1;
  int errors_ = -1;
  int pid_ = -1;
  bool reaped_ = false;
  std::size_t search_from_ = 0;
  run_result result_;
};

// A run on a pseudo-terminal: the test waits for texts on the screen and types lines.
class terminal_run {
 public:
  explicit terminal_run(const std::string& tmpdir, const run_options& inherited = {});
  ~terminal_run();
  // Waits until the screen shows text after what was on it when the last line was typed
  // (false on timeout or end).
  bool wait_for(const std::string& text,
                std::chrono::milliseconds timeout = std::chrono::seconds(10));
  void type(const std::string& bytes);
  void type_line(const std::string& line) { type(line + "\n"); }
  // Waits until the program sleeps in the kernel or has ended; true when it sleeps.
  bool waits_for_input();
  // Whether the process is still running after the given time.
  bool still_running_after(std::chrono::milliseconds wait);
  // Waits for the exit and returns its status (-1 on a signal).
  int wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  void interrupt();  // Ctrl-C as typed
  const std::string& screen() const { return screen_; }

 private:
  void pump(std::chrono::milliseconds timeout);
  int master_ = -1;
  int pid_ = -1;
  int status_ = -1;
  bool exited_ = false;
  std::string screen_;
  std::size_t search_from_ = 0;
};

}  // namespace e2e
