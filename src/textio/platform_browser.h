// platform_browser.h — the browser host: the POSIX host's files, environment and paths over the
// in-memory file system, with the page's terminal as its console.
#pragma once

#include "platform.h"

namespace textio {

// Without a page (a build run by node straight from a shell) only the console question is
// answered here, and standard input is never a console: the runs are scripted.
platform& browser_platform();

}  // namespace textio
