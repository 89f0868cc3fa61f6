// main.cpp — starts the run.
#include "textio/run_frame.h"

int main() { textio::start_run(nullptr); }
