// memory_run_test.h — an in-memory host and a run of its own on it (memory_run), every call of
// the run passing a counting wrapper first, and the test fixture that holds one, built with the
// survey's settings. Every in-process test of the run-time's pieces starts from here.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "support/platform_double.h"
#include "survey/identity.h"
#include "textio/run/run_context.h"

namespace textio::testing_support {

// The host is set up before the run is built over it (a class built on this one sets the host and
// calls restart()); the run goes before the wrapper, the wrapper before the host.
class memory_run {
 public:
  explicit memory_run(const runtime_settings& settings = survey::SETTINGS) : settings_(settings) {
    start();
  }
  memory_run(const memory_run&) = delete;
  memory_run& operator=(const memory_run&) = delete;

  // A fresh run on the same host.
  void restart() {
    the_run.reset();
    calls.reset();
    start();
  }

  memory_platform host;
  // Every call the run makes passes here first: a test counts the calls, or fails one.
  std::optional<fault_platform> calls;
  std::optional<run_context> the_run;

 private:
  void start() {
    calls.emplace(host);
    the_run.emplace(*calls, settings_);
  }
  runtime_settings settings_;
};

class memory_run_test : public testing::Test, protected memory_run {};

}  // namespace textio::testing_support
