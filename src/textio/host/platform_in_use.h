// platform_in_use.h — the platform the run in progress reaches the host through.
#pragma once

#include "textio/host/platform.h"

namespace textio {

platform& os();

}  // namespace textio
