// platform_double.h — stand-ins for the host used by tests, benchmarks and fuzz targets: the
// in-memory host, and wrappers that fail the Nth platform call (or make the Nth write short) and
// record every call.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "textio/host/forwarding_platform.h"
#include "textio/host/memory/memory_host.h"
#include "textio/host/platform.h"

namespace textio {

// Passes every call to an inner platform, numbering them from 1; the call numbered fail_at
// fails with `fail_with` instead (a write numbered short_at writes one byte less than asked).
class fault_platform : public forwarding_platform {
 public:
  using forwarding_platform::forwarding_platform;

  long fail_at = 0;
  failure fail_with = failure::other;
  long short_at = 0;
  // When set, only the calls of this name on this handle are numbered toward fail_at: "the
  // second write on the file's handle".
  const char* only_call = nullptr;
  handle only_handle = null_handle;
  // When off, allocate and release pass through unnumbered, for tests that follow the I/O calls.
  bool numbers_memory_calls = true;
  std::vector<std::string> calls;  // the name of every call made, in order

  io_result write(handle h, const void* buf, std::size_t n) override;

 protected:
  failure before_call(const port_call& call) override;
};

// One port call as before_call sees it.
struct seen_call {
  std::string name;
  handle h = null_handle;
  std::string path;  // the file name the call works on, if any
  friend bool operator==(const seen_call&, const seen_call&) = default;
};

// Keeps every call as before_call sees it, in order, and lets each one through.
class call_recorder : public forwarding_platform {
 public:
  using forwarding_platform::forwarding_platform;
  std::vector<seen_call> seen;

 protected:
  failure before_call(const port_call& call) override {
    seen.push_back({call.name, call.h, call.path == nullptr ? "" : call.path});
    return failure::none;
  }
};

}  // namespace textio
