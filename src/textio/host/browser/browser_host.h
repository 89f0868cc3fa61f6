// browser_host.h — the browser host: the POSIX process and files over the in-memory file system,
// with a console of its own, the page's terminal.
#pragma once

#include "textio/host/platform.h"

namespace textio {

// Without a page (a build run by node straight from a shell) the console is the POSIX one, except
// that standard input is never a console: the runs are scripted.
console_port& browser_console();

// The POSIX process, the browser console and the POSIX files together.
platform& browser_platform();

}  // namespace textio
