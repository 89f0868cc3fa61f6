// run_context.cpp — the run in progress: its beginning and end, and the one place where it is
// looked up, the entry of the program's statements.
#include "textio/run/run_context.h"

#include "textio/report/error_report.h"
#include "textio/run/statement_entry.h"
#include "textio/statements/console_reader.h"
#include "textio/statements/record_writer.h"
#include "textio/statements/run_frame.h"

namespace textio {

namespace {
// The one link from the statements, which name no run, to the run they belong to.
run_context* newest_run = nullptr;
}  // namespace

// Valid only while some run_context exists: it returns the one built last whose destructor has not
// yet run.
run_context& run_in_progress() {
  return *newest_run;
}

// Each new run remembers the run that was newest before it and takes its place, so runs form a
// stack in which the newest is the one the statements reach.
run_context::run_context(platform& host, const runtime_settings& run_settings)
    : report_run(host, run_settings), enclosing_(newest_run) {
  newest_run = this;
}

// Releases the units, the reader's memory and the message file, then hands the link back to the
// enclosing run; runs must end in the reverse order of their beginning for that link to come back
// right.
run_context::~run_context() {
  disconnect_all_units(*this);
  drop_reader_memory(*this);
  close_message_file(*this);
  newest_run = enclosing_;
}

// This entry and those below take no run argument; each forwards to the same function on the run
// in progress.
status begin_record(std::int32_t unit, record_layout layout) {
  return begin_record(run_in_progress(), unit, layout);
}
status put_text_item(const char* text, std::size_t length) {
  return put_text_item(run_in_progress(), text, length);
}
status put_integer_item(std::int32_t value) {
  return put_integer_item(run_in_progress(), value);
}
status put_real_item(double value) {
  return put_real_item(run_in_progress(), value);
}
status end_record() {
  return end_record(run_in_progress());
}

status begin_read() {
  return begin_read(run_in_progress());
}
status read_real_item(double& target) {
  return read_real_item(run_in_progress(), target);
}
status read_text_item(char* target, std::size_t length) {
  return read_text_item(run_in_progress(), target, length);
}
status end_read() {
  return end_read(run_in_progress());
}

status open_unit(std::int32_t unit, const char* name, const char* disposition) {
  return open_unit(run_in_progress(), unit, name, disposition);
}
status open_unit(std::int32_t unit, const char* name, std::size_t name_length,
                 const char* disposition) {
  return open_unit(run_in_progress(), unit, name, name_length, disposition);
}
status close_unit(std::int32_t unit) {
  return close_unit(run_in_progress(), unit);
}
status stop_run() {
  return stop_run(run_in_progress());
}
// Ends the run with the given status, through the run in progress.
void exit_run(int exit_status) {
  exit_run(run_in_progress(), exit_status);
}

void record_statement_position(std::int32_t line, const char* source_file) {
  record_statement_position(run_in_progress(), line, source_file);
}
void clear_statement_position() {
  clear_statement_position(run_in_progress());
}
void check_status(status s) {
  check_status(run_in_progress(), s);
}
// Forwards to the run's report, which closes every unit, writes one report and ends the run with
// status 4.
void report_error(std::uint16_t error_code) {
  report_error(run_in_progress(), error_code);
}
void check_subscript(std::int32_t index, std::int32_t line, const char* source_file) {
  check_subscript(run_in_progress(), index, line, source_file);
}

}  // namespace textio
