// posix_process.cpp — the POSIX process: signals at the start, the environment, memory and the
// exit.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "textio/host/host_of_parts.h"
#include "textio/host/posix/posix_host.h"

namespace textio {

namespace {

void ignore_signal(int sig) {
  struct sigaction ignored {};
  ignored.sa_handler = SIG_IGN;
  sigemptyset(&ignored.sa_mask);
  sigaction(sig, &ignored, nullptr);
}

class posix_process_part final : public process_port {
 public:
  // A write to a pipe whose reader has gone, or past the file-size limit, then fails like any
  // other write instead of ending the process. The signals a user sends keep what the program
  // inherited.
  void begin_run() override {
    ignore_signal(SIGPIPE);
    ignore_signal(SIGXFSZ);
  }

  std::int64_t get_env(const char* name, char* buf, std::size_t cap) override {
    const char* value = std::getenv(name);
    if (value == nullptr) return -1;
    const std::size_t len = std::strlen(value);
    if (len < cap) std::memcpy(buf, value, len + 1);
    return static_cast<std::int64_t>(len);
  }

  void* allocate(std::size_t bytes) override { return std::malloc(bytes); }
  void release(void* block) override { std::free(block); }

  [[noreturn]] void exit_process(int code) override { _exit(code); }
};

}  // namespace

process_port& posix_process() {
  return built_once<posix_process_part>();
}

}  // namespace textio
