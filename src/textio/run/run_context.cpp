// run_context.cpp — the run in progress, and each layer's view of it.
#include "textio/run/run_context.h"

#include "textio/host/platform_in_use.h"

namespace textio {

namespace {
// The one link from the statements, which name no run, to the run they belong to.
run_context* in_progress = nullptr;
}  // namespace

run_context::run_context(platform& host, const runtime_settings& run_settings)
    : settings(run_settings), os_(&host), enclosing_(in_progress) {
  in_progress = this;
}

run_context::~run_context() {
  disconnect_all_units();
  drop_reader_memory();
  close_message_file();
  in_progress = enclosing_;
}

run_context& current_run() {
  return *in_progress;
}

platform& os() {
  return current_run().os();
}
runtime_settings& run_settings() {
  return current_run().settings;
}
unit_state& run_units() {
  return current_run().units;
}
writer_state& run_writer() {
  return current_run().writer;
}
reader_state& run_reader() {
  return current_run().reader;
}
message_file_state& run_message_file() {
  return current_run().message_file;
}
statement_position& run_position() {
  return current_run().position;
}

}  // namespace textio
