// memory_run_test.h — a test fixture with an in-memory host and a run of its own on it, built
// with the survey's settings; restart() gives the test a fresh run on the same host.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "support/platform_double.h"
#include "survey/identity.h"
#include "textio/run/run_context.h"

namespace textio::testing_support {

class memory_run_test : public testing::Test {
 protected:
  void SetUp() override { the_run.emplace(host, survey::SETTINGS); }
  void TearDown() override { the_run.reset(); }
  void restart() {
    the_run.reset();
    the_run.emplace(host, survey::SETTINGS);
  }

  memory_platform host;
  std::optional<run_context> the_run;
};

}  // namespace textio::testing_support
