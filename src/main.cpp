// main.cpp — starts the run.
#include "survey/driver.h"
#include "textio/platform.h"
#include "textio/run_frame.h"

int main() {
  textio::start_run(textio::host_platform(), survey::SURVEY);
}
