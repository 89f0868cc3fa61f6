// host_of_parts.cpp — the routing of a read or write by its handle.
#include "textio/host/host_of_parts.h"

namespace textio {

handle host_of_parts::std_handle(std_stream s) {
  const handle h = console_->std_handle(s);
  given_[static_cast<std::size_t>(s)] = h;
  return h;
}

bool host_of_parts::is_standard(handle h) const {
  if (h == null_handle) return false;
  for (const handle given : given_)
    if (given == h) return true;
  return false;
}

}  // namespace textio
