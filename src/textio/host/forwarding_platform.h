// forwarding_platform.h — a platform that passes every call on to another one. Every wrapper
// (fault injection, call budgets, tests that change a call or two, benchmarks) derives from it and
// overrides only what it changes; the calls themselves come from port_calls.def.
#pragma once

#include <type_traits>

#include "textio/host/platform.h"

namespace textio {

// One call as before_call sees it: its name as the method is named, the handle it works on and the
// file name it works on (null_handle and nullptr when it has none).
struct port_call {
  const char* name;
  handle h;
  const char* path;
};

class forwarding_platform : public platform {
 public:
  explicit forwarding_platform(platform& inner) : inner_(&inner) {}

#define PORT_CALL(part, returns, result, name, parameters, ...) \
  TEXTIO_ATTRIBUTES_##returns result name parameters override;
#include "textio/host/port_calls.def"
#undef PORT_CALL

 protected:
  // Every call passes here first. Returning a failure other than none makes the call fail with it
  // instead of being passed on (port_calls.def says what each call answers then); the calls that
  // happen anyway are passed on, and a refused close reports the refusal.
  virtual failure before_call(const port_call& /*call*/) {
    return failure::none;
  }

  platform& inner() {
    return *inner_;
  }

 private:
  struct passed_on_t {};
  static constexpr passed_on_t passed_on{};

  // The call made, or refused with what refused(f) answers.
  template <class Call, class Refused>
  auto pass(const port_call& call, Call&& make, Refused&& refused) {
    const failure f = before_call(call);
    if constexpr (std::is_same_v<std::invoke_result_t<Refused, failure>, passed_on_t>) {
      if constexpr (std::is_same_v<decltype(make()), failure>) {
        const failure made = make();
        return f != failure::none ? f : made;
      } else {
        return make();
      }
    } else {
      return f != failure::none ? refused(f) : make();
    }
  }

  platform* inner_;
};

}  // namespace textio
