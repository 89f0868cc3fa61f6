// main.cpp — starts the run.
#include "survey/driver.h"
#include "survey/identity.h"
#include "textio/host/platform.h"
#include "textio/run/run.h"

int main() {
  textio::start_run(textio::host_platform(), survey::SETTINGS, survey::SURVEY);
}
