// run_frame.cpp — a file's open and close, stop, exit and pause.
#include "textio/statements/run_frame.h"

#include <cstring>

#include "textio/base/ascii.h"
#include "textio/base/run_settings.h"
#include "textio/host/platform.h"
#include "textio/statements/record_writer.h"
#include "textio/statements/statement_run.h"
#include "textio/units/units.h"

namespace textio {

namespace {

constexpr std::int32_t highest_unit_number = 32767;
constexpr std::size_t pause_line_capacity = 80;

constexpr char pause_line_feed[] = "\n";
constexpr char pause_prompt[] = "\nPress Enter to Continue.";
constexpr char completion_text[] = "Program completed";

struct text_span {
  const char* text;
  std::size_t length;
};

bool is_unit_number(std::int32_t unit) {
  return unit >= 0 && unit <= highest_unit_number;
}

bool is_name_space(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

// A name of fixed length may be padded with blanks or NULs on the right.
text_span trimmed_name(const char* name, std::size_t length) {
  std::size_t first = 0;
  while (first < length && is_name_space(name[first]))
    ++first;
  std::size_t end = length;
  while (end > first && (name[end - 1] == '\0' || is_name_space(name[end - 1])))
    --end;
  // The stored name is NUL-terminated, so an embedded NUL ends it.
  const std::size_t up_to_nul = strnlen(name + first, end - first);
  return {name + first, up_to_nul};
}

// What a failed create-or-open is reported as: another process holding the file is a sharing
// violation; a missing directory, a refused access, a symbolic link at the path, a lock that
// could not be taken and the rest all end as "cannot open".
status status_of_open_failure(failure f) {
  switch (f) {
    case failure::sharing_violation:
      return st::sharing_violation;
    case failure::no_more_search_handles:
      return st::no_more_search_handles;
    case failure::file_not_found:
      return st::file_not_found;
    case failure::file_exists:
      return st::file_exists;
    default:
      return st::cannot_open;
  }
}

// Creates or opens the file for reading and writing, held against other processes until the
// close; on a write-protected medium the file is taken for reading only, and the first output
// statement on it fails instead.
status open_host_file(unit_table& units, unit_connection& c, const char* path) {
  open_result opened = units.os().open_file(path, open_mode::read_write_always);
  if (opened.error == failure::write_protected) {
    opened = units.os().open_file(path, open_mode::read_only_always);
    if (opened.error != failure::none) return st::cannot_open;
    c.id.read_only = true;
  }
  if (opened.error != failure::none) return status_of_open_failure(opened.error);
  c.id.os_handle = opened.h;
  return st::ok;
}

// A device gets a smaller buffer; it is written out after every record anyway.
status give_device_buffer(unit_table& units, unit_connection& c) {
  give_back_buffer(units, c);
  c.at.buffer = static_cast<char*>(units.os().allocate(device_file_buffer_size));
  c.at.capacity = c.at.buffer != nullptr ? device_file_buffer_size : 0;
  return c.at.buffer != nullptr ? st::ok : st::no_memory;
}

status take_file(unit_table& units, unit_connection& c) {
  c.id.device = units.os().is_character_device(c.id.os_handle);
  return c.id.device ? give_device_buffer(units, c) : st::ok;
}

bool disposition_is_replace(const char* disposition) {
  if (disposition == nullptr) return false;
  const text_span d = trimmed_name(disposition, std::strlen(disposition));
  static constexpr char replace[] = "replace";
  if (d.length != sizeof replace - 1) return false;
  for (std::size_t i = 0; i < d.length; ++i)
    if (lower_ascii(d.text[i]) != replace[i]) return false;
  return true;
}

status connect_file(unit_table& units, unit_connection& c, text_span name, bool replace) {
  if (name.length == 0) return st::empty_file_name;
  const std::size_t stored = name.length < sizeof c.id.name ? name.length : sizeof c.id.name - 1;
  std::memcpy(c.id.name, name.text, stored);
  c.id.name[stored] = '\0';
  if (stored < name.length) return st::cannot_open;  // no host accepts a name this long

  c.id.mode = record_end_mode::immediate;
  c.id.line_width = default_line_width;
  char* path = units.host_path;
  if (!units.os().host_path(units.settings.program_directory, c.id.name, path, host_path_capacity))
    return st::cannot_open;
  if (replace) {
    // A missing file is normal. A file that survives the delete but can be opened is cut off
    // at the first write; one that another process holds is left to it, and so is one whose
    // lock cannot be taken at all: nothing tells whether another process is using it.
    const failure deleted = units.os().delete_file(path);
    if (deleted == failure::sharing_violation) return st::sharing_violation;
    if (deleted == failure::lock_failed) return st::cannot_open;
  }
  const status opened = open_host_file(units, c, path);
  if (opened != st::ok) return opened;
  const status taken = take_file(units, c);
  if (taken != st::ok) return taken;
  c.at.origin = 0;
  c.at.fill = 0;
  c.at.cut_pending = true;
  return st::ok;
}

// A held connection answers to no unit but keeps its name and number for the report.
void hold_for_report(unit_table& units, unit_connection& c) {
  c.failed = true;
  give_back_buffer(units, c);
}

bool holds_output(const unit_connection& c) {
  return c.at.dirty || c.at.last == last_operation::write;
}

// Closes one connection without taking it off the list; the first failure stands.
status close_connection(unit_table& units, unit_connection& c) {
  status first = st::ok;
  if (c.id.mode == record_end_mode::deferred && c.at.last == last_operation::write)
    first = finish_console_line(units, c);
  // The console input's buffer holds bytes read, not bytes to write.
  if (holds_output(c)) keep_first(first, write_out_buffer(units, c));
  if (!c.id.device && c.id.os_handle != null_handle) {
    if (units.os().close(c.id.os_handle) != failure::none) keep_first(first, st::close_failed);
    c.id.os_handle = null_handle;
  }
  give_back_buffer(units, c);
  return first;
}

}  // namespace

status open_unit(statement_run& run, std::int32_t unit, const char* name, const char* disposition) {
  return open_unit(run, unit, name, name == nullptr ? 0 : std::strlen(name), disposition);
}

status open_unit(statement_run& run, std::int32_t unit, const char* name, std::size_t name_length,
                 const char* disposition) {
  if (statement_running(run)) return st::statement_in_progress;
  if (!is_unit_number(unit)) return st::bad_unit_number;
  // The program opens each unit once, so the unit is never connected already.
  unit_connection* c = connect_unit(run, unit, run.settings.buffer_size);
  if (c == nullptr) return st::no_memory;
  run.statement_unit = c;
  const text_span trimmed = name == nullptr ? text_span{"", 0} : trimmed_name(name, name_length);
  const status s = connect_file(run, *c, trimmed, disposition_is_replace(disposition));
  if (s != st::ok) hold_for_report(run, *c);
  return s;
}

status close_unit(statement_run& run, std::int32_t unit) {
  if (statement_running(run)) return st::statement_in_progress;
  if (!is_unit_number(unit)) return st::bad_unit_number;
  unit_connection* c = find_unit(run, unit);
  if (c == nullptr) return st::ok;
  run.statement_unit = c;
  const status s = close_connection(run, *c);
  if (s == st::ok) {
    disconnect_unit(run, c);
  } else {
    hold_for_report(run, *c);
  }
  return s;
}

namespace {

// Newest first. The first connection whose close fails is held for the report; so is the
// connection the failing statement worked on when a report closes everything, because the
// report still names it afterwards.
status close_every_connection(unit_table& units, unit_connection*& first_failed,
                              unit_connection* keep) {
  status first = st::ok;
  first_failed = nullptr;
  unit_connection* c = units.list.head;
  while (c != nullptr) {
    unit_connection* next = c->next;
    if (!c->failed) {  // a failed connection is held as it is and not closed again
      const status s = close_connection(units, *c);
      if (s != st::ok && first_failed == nullptr) first_failed = c;
      if (c == first_failed || c == keep) {
        hold_for_report(units, *c);
      } else {
        disconnect_unit(units, c);
      }
      keep_first(first, s);
    }
    c = next;
  }
  return first;
}

}  // namespace

status close_all_units(unit_table& units) {
  unit_connection* first_failed = nullptr;
  return close_every_connection(units, first_failed, units.statement_unit);
}

status stop_run(unit_table& units) {
  // There is no stop code, so the stop writes nothing of its own; its failure is a close's.
  unit_connection* first_failed = nullptr;
  const status s = close_every_connection(units, first_failed, nullptr);
  units.statement_unit = first_failed;
  return s;
}

void exit_run(unit_table& units, int exit_status) {
  if (units.settings.pause_at_exit)
    pause_at_exit(units, completion_text, sizeof completion_text - 1);
  units.os().exit_process(exit_status);
  // The platform's exit never comes back (a test platform throws instead).
  __builtin_unreachable();
}

void pause_at_exit(unit_table& units, const char* text, std::size_t length) {
  if (unit_connection* out = find_unit(units, console_output_unit)) {
    if (out->at.last == last_operation::write && out->at.control_pending)
      finish_console_line(units, *out);
    else if (holds_output(*out))
      write_out_buffer(units, *out);
  }
  const handle output = units.os().std_handle(std_stream::output);
  if (output != null_handle) {
    units.os().write(output, pause_line_feed, sizeof pause_line_feed - 1);
    units.os().write(output, text, length);
    units.os().write(output, pause_prompt, sizeof pause_prompt - 1);
  }
  // Only a person at the console is waited for; redirected input ends the units at once.
  const handle input = units.os().std_handle(std_stream::input);
  if (input != null_handle && units.os().is_console(input)) {
    char line[pause_line_capacity];
    units.os().read_console(input, line, sizeof line);
  }
}

}  // namespace textio
