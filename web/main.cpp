// main.cpp — the browser edition's start: the same run as the program's own, on the browser host.
#include <emscripten/emscripten.h>

#include "survey/driver.h"
#include "survey/identity.h"
#include "textio/host/browser/browser_host.h"
#include "textio/run/run.h"

// The coordinate file, for the page to offer after a run: its name as the program opens it, and
// where the host keeps that name (empty when the host has no place for it).
extern "C" EMSCRIPTEN_KEEPALIVE const char* coordinate_file_name() {
  return survey::COORDINATE_FILE;
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* coordinate_file_path() {
  static char path[4096];
  if (!textio::browser_platform().host_path(survey::SETTINGS.program_directory,
                                            survey::COORDINATE_FILE, path, sizeof path))
    path[0] = '\0';
  return path;
}

int main() {
  textio::start_run(textio::browser_platform(), survey::SETTINGS, survey::SURVEY);
}
