// in_process_run.cpp — whole runs of the program inside this process.
#include "check/in_process_run.h"

#include "survey/driver.h"
#include "survey/identity.h"
#include "textio/host/forwarding_platform.h"
#include "textio/host/posix/posix_host.h"
#include "textio/run/run.h"

namespace survey_check {

namespace {

using textio::failure;
using textio::forwarding_platform;
using textio::platform;
using textio::port_call;

struct runaway_run {};

// Counts the calls of a run and stops one that goes on past its limit.
class call_budget : public forwarding_platform {
 public:
  call_budget(platform& inner, std::size_t limit) : forwarding_platform(inner), left_(limit) {}

 protected:
  // Stops the run once; what the run's end gives back afterwards is not counted.
  failure before_call(const port_call&) override {
    if (left_ == SIZE_MAX) return failure::none;
    if (left_ == 0) {
      left_ = SIZE_MAX;
      throw runaway_run{};
    }
    --left_;
    return failure::none;
  }

 private:
  std::size_t left_;
};

}  // namespace

in_process_run::in_process_run(std::string input) {
  host.input = std::move(input);
  host.environment["TMPDIR"] = in_memory_tmpdir;
}

in_process_run::~in_process_run() = default;

// Each run builds its own run context; what the run left open (the message file stays open until
// the process ends) is closed as the context goes, through the platform that opened it.
int in_process_run::run(textio::platform* front, void (*main_procedure)()) {
  call_budget budget(front != nullptr ? *front : host, call_limit);
  exit_code_ = -1;
  try {
    textio::start_run(budget, survey::SETTINGS,
                      main_procedure != nullptr ? main_procedure : survey::SURVEY);
  } catch (const textio::process_exit& e) {
    exit_code_ = e.code;
  } catch (const runaway_run&) {
    exit_code_ = ran_away;
  }
  return exit_code_;
}

// Where the run's in-memory host put the coordinate file, by the POSIX rule that host follows.
std::string in_process_run::coords_path() const {
  const auto it = host.environment.find("TMPDIR");
  char path[4096];
  if (!textio::posix_host_path(survey::PROGRAM_DIRECTORY, survey::COORDINATE_FILE,
                               it == host.environment.end() ? nullptr : it->second.c_str(),
                               host.user, path, sizeof path))
    return {};
  return path;
}

std::optional<std::string> in_process_run::coords() const {
  const auto it = host.files.find(coords_path());
  if (it == host.files.end()) return std::nullopt;
  return it->second.data;
}

}  // namespace survey_check
