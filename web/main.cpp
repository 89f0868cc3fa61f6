// main.cpp — the browser edition's start: the same run as the program's own, on the browser host.
#include "survey/driver.h"
#include "survey/identity.h"
#include "textio/host/browser/browser_host.h"
#include "textio/run/run.h"

int main() {
  textio::start_run(textio::browser_platform(), survey::SETTINGS, survey::SURVEY);
}
