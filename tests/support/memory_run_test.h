// memory_run_test.h — an in-memory host and a run of its own on it (memory_run), and the test
// fixture that holds one, built with the survey's settings; restart() gives a fresh run on the same
// host. Every in-process test of the run-time's pieces starts from here.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "support/platform_double.h"
#include "survey/identity.h"
#include "textio/run/run_context.h"

namespace textio::testing_support {

// The host is set up before the run is built from it (a constructor of a class built on this one
// sets it and calls restart()); the run goes before the host.
class memory_run {
 public:
  explicit memory_run(const runtime_settings& settings = survey::SETTINGS) : settings_(settings) {
    the_run.emplace(calls, settings_);
  }
  ~memory_run() { end_run(); }
  memory_run(const memory_run&) = delete;
  memory_run& operator=(const memory_run&) = delete;

  // A fresh run on the same host.
  void restart() {
    end_run();
    calls = fault_platform(host);
    the_run.emplace(calls, settings_);
  }

  // The calls the run makes from here on, numbered from 1 (a test fails one by its number).
  fault_platform& calls_from_here() {
    calls.calls.clear();
    return calls;
  }

  memory_platform host;
  // Every call of the run passes here first: a test counts the calls, or fails one.
  fault_platform calls{host};
  std::optional<run_context> the_run;

 protected:
  void end_run() { the_run.reset(); }

 private:
  runtime_settings settings_;
};

class memory_run_test : public testing::Test, protected memory_run {};

}  // namespace textio::testing_support
