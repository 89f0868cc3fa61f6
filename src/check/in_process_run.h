// in_process_run.h — the whole program run inside this process: a fresh run on an in-memory host
// (optionally behind a wrapper that fails or watches calls), the exit caught, and what the run
// left on the console and in the coordinate file. The checker replays a hand-in's answers so;
// the tests and benchmarks run whole sessions so.
#pragma once

#include <optional>
#include <string>

#include "textio/host/memory/memory_host.h"

namespace survey_check {

// The directory the in-memory host names in TMPDIR; nothing is created on the real disk.
inline constexpr char in_memory_tmpdir[] = "/in-memory-tmp";

class in_process_run {
 public:
  // A fresh in-memory host: the given standard input, TMPDIR set to in_memory_tmpdir.
  explicit in_process_run(std::string input = {});
  ~in_process_run();
  in_process_run(const in_process_run&) = delete;
  in_process_run& operator=(const in_process_run&) = delete;

  // Set up before run(): input, environment, files (the message file "coord.err", an old
  // coordinate file), terminals, max_read.
  textio::memory_platform host;

  // A run that makes more platform calls than this is taken for a run that never ends: it is
  // stopped and its exit status is ran_away.
  std::size_t call_limit = 1'000'000;
  static constexpr int ran_away = -2;

  // Runs start_run(main_procedure) once with `front` as the platform (the host itself when null;
  // a wrapper must pass its calls on to host): the survey itself unless another procedure of the
  // program's statements is named. Returns the exit status.
  int run(textio::platform* front = nullptr, void (*main_procedure)() = nullptr);

  int exit_code() const { return exit_code_; }
  const std::string& console() const { return host.output; }
  // Where the program's file lands with the environment the host holds now.
  std::string coords_path() const;
  // The coordinate file's bytes, or nothing when the run left no such file.
  std::optional<std::string> coords() const;

 private:
  int exit_code_ = -1;
};

}  // namespace survey_check
