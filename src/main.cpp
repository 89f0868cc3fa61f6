// main.cpp — starts the run.
#include "survey/driver.h"
#include "survey/identity.h"
#include "textio/host/platform.h"
#include "textio/run/run.h"

int main(int argc, char** argv) {
  // Hands the host platform, both survey constants and the arguments to textio::start_run.
  textio::start_run(textio::host_platform(), survey::SETTINGS, survey::SURVEY, {argc, argv});
}
