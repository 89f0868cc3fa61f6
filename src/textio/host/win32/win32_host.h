// win32_host.h — the three parts of the Windows host.
#pragma once

#include "textio/host/platform.h"

namespace textio {

process_port& win32_process();
console_port& win32_console();
file_port& win32_files();

}  // namespace textio
