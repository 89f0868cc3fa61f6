// forwarding_platform.cpp — passing each call on, or failing it as before_call says.
#include "textio/host/forwarding_platform.h"

namespace textio {

// Each row of port_calls.def becomes one override that goes through pass: before_call sees the
// call's name, handle and path, then either inner_ gets the same arguments or the row's refused
// answer is returned. The failure is marked maybe_unused because a row's answer need not mention
// it.
#define PORT_CALL(part, returns, result, name, parameters, arguments, call_handle, call_path, \
                  refused)                                                                    \
  result forwarding_platform::name parameters {                                               \
    TEXTIO_RETURN_##returns pass(                                                             \
        port_call{#name, call_handle, call_path}, [&] { return inner_->name arguments; },     \
        [&]([[maybe_unused]] failure f) { return refused; });                                 \
    TEXTIO_AFTER_##returns                                                                    \
  }
#include "textio/host/port_calls.def"
#undef PORT_CALL

}  // namespace textio
