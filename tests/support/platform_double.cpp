// platform_double.cpp — the fault-injecting wrapper.
#include "platform_double.h"

namespace textio {

// Memory calls (when not numbered) and, with only_call set, every other name or handle return
// before the push, so they are neither recorded nor counted; fail_at counts only the calls kept
// here.
failure fault_platform::before_call(const port_call& call) {
  const std::string name(call.name);
  if (!numbers_memory_calls && (name == "allocate" || name == "release")) return failure::none;
  if (only_call != nullptr && (name != only_call || call.h != only_handle)) return failure::none;
  calls.push_back(name);
  return static_cast<long>(calls.size()) == fail_at ? fail_with : failure::none;
}

io_result fault_platform::write(handle h, const void* buf, std::size_t n) {
  const failure f = before_call(port_call{"write", h, nullptr});
  if (f != failure::none) return {0, f};
  // calls.size() already includes this write, pushed by before_call, so it is this write's number;
  // an empty write is never shortened, since n - 1 would wrap.
  const bool short_write = static_cast<long>(calls.size()) == short_at && n > 0;
  return inner().write(h, buf, short_write ? n - 1 : n);
}

}  // namespace textio
