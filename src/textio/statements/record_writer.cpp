// record_writer.cpp — output statements: records, the progress layout, the line split and
// deferred line ends.
#include "textio/statements/record_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "textio/base/run_settings.h"
#include "textio/fields/real_field.h"
#include "textio/statements/statement_run.h"

namespace textio {

namespace {

// ---------------------------------------------------------------------------------------------
// Statement state

bool deferred(const unit_connection& c) {
  return c.id.mode == record_end_mode::deferred;
}

status append_line_end(unit_table& units, unit_connection& c) {
  const status s = append_byte(units, c, '\r');
  return s != st::ok ? s : append_byte(units, c, '\n');
}

// The path of every character. On a deferred-line-end unit the first character of a record is
// its carriage control: the blank stands for the CR LF that ends the previous line, unless the
// previous record asked for the line to go on.
status emit_char(statement_run& run, unit_connection& c, char ch) {
  writer_state& ws = run.writer;
  connection_position& at = c.at;
  if (!deferred(c) || !at.control_pending) {
    ++at.column;
    return append_byte(run, c, ch);
  }
  at.control_pending = false;
  at.column = 1;
  const bool read_seen = ws.console_read_seen;
  if (c.id.interactive) ws.console_read_seen = false;
  if (at.advance_mark != advance_state::armed) return append_line_end(run, c);
  at.advance_mark = advance_state::none;
  // The user's Enter key has already ended the line on the screen.
  if (read_seen && c.id.interactive) return st::ok;
  return append_byte(run, c, ch);
}

// Characters of the statement: the first failure stands and everything after it is dropped.
void put(statement_run& run, output_statement& out, char ch) {
  if (out.result != st::ok) return;
  out.result = emit_char(run, *out.unit, ch);
}

void put_all(statement_run& run, output_statement& out, const char* text, std::size_t length) {
  for (std::size_t i = 0; i < length && out.result == st::ok; ++i)
    put(run, out, text[i]);
}

void start_record(unit_connection& c) {
  ++c.at.record_number;
  c.at.column = 0;
  c.at.last = last_operation::write;
}

// The record's end, shared by end_record and the split of an over-long record. It runs after a
// failure too: the unit's state must be ready for the next record, only the bytes are dropped.
void finish_record(statement_run& run, output_statement& out) {
  unit_connection& c = *out.unit;
  if (deferred(c)) {
    if (c.at.control_pending) put(run, out, ' ');
    if (c.at.advance_mark == advance_state::requested) c.at.advance_mark = advance_state::armed;
    c.at.control_pending = true;
  } else {
    put(run, out, '\r');
    put(run, out, '\n');
  }
  c.at.column = 0;
  if (c.id.device) {
    keep_first(out.result, write_out_buffer(run, c));
  }
}

void fit_item(statement_run& run, output_statement& out, std::size_t width) {
  unit_connection& c = *out.unit;
  if (c.at.column <= 1) return;
  // On the console the carriage control takes position 1, so 81 positions hold 80 characters.
  const std::size_t limit = c.id.line_width + (deferred(c) ? 1u : 0u);
  if (static_cast<std::size_t>(c.at.column) + width <= limit) return;
  finish_record(run, out);
  start_record(c);
  if (deferred(c)) put(run, out, ' ');
}

void apply_step(output_statement& out, layout_step step) {
  switch (step) {
    case layout_step::skip_column:
      out.blank_owed = true;
      break;
    case layout_step::request_advance:
      if (deferred(*out.unit)) out.unit->at.advance_mark = advance_state::requested;
      break;
    case layout_step::item:
      break;
  }
}

// Runs the layout up to and including the next item step. Items beyond the layout are written
// as they come.
void advance_layout_to_item(statement_run& run, output_statement& out) {
  const progress_layout& layout = run.settings.progress;
  while (out.next_step < layout.step_count && layout.steps[out.next_step] != layout_step::item)
    apply_step(out, layout.steps[out.next_step++]);
  if (out.next_step < layout.step_count) ++out.next_step;
  if (out.blank_owed) {
    out.blank_owed = false;
    put(run, out, ' ');
  }
}

void finish_layout(statement_run& run, output_statement& out) {
  const progress_layout& layout = run.settings.progress;
  for (; out.next_step < layout.step_count; ++out.next_step)
    apply_step(out, layout.steps[out.next_step]);
}

// The output statement an item belongs to, when the item may run: not once the statement has
// failed, nor for an item of a refused statement (0x0073), nor outside an output statement.
output_statement* statement_for_item(statement_run& run, status& answer) {
  if (inside_refused(run)) {
    answer = st::statement_in_progress;
    return nullptr;
  }
  output_statement* out = std::get_if<output_statement>(&run.statement);
  if (out == nullptr) {
    answer = st::ok;
    return nullptr;
  }
  answer = out->result;
  return out->unit != nullptr && out->result == st::ok ? out : nullptr;
}

// Starts the record at the beginning of the item: the split of a free-form record, or the steps
// of the progress layout up to the item.
void place_item(statement_run& run, output_statement& out, std::size_t width) {
  if (out.layout == record_layout::free_form)
    fit_item(run, out, width);
  else
    advance_layout_to_item(run, out);
}

status locate_output_unit(statement_run& run, std::int32_t unit, unit_connection*& c) {
  if (unit == console_output_unit) {
    c = find_unit(run, console_output_unit);
    return c != nullptr ? st::ok : connect_console(run, console_output_unit, c);
  }
  c = find_unit(run, unit);
  return c != nullptr ? st::ok : st::cannot_open;
}

}  // namespace

status begin_record(statement_run& run, std::int32_t unit, record_layout layout) {
  if (refuse_inside_running(run)) return st::statement_in_progress;
  output_statement& out = run.statement.emplace<output_statement>();
  out.layout = layout;
  unit_connection* c = nullptr;
  out.result = locate_output_unit(run, unit, c);
  run.statement_unit = c;
  if (out.result != st::ok) return out.result;
  out.unit = c;
  start_record(*c);
  out.result = prepare_for_write(run, *c);
  if (out.result != st::ok) return out.result;
  // A free-form console record writes its line break at once, so even an empty record has one.
  if (deferred(*c) && layout == record_layout::free_form) put(run, out, ' ');
  return out.result;
}

status put_text_item(statement_run& run, const char* text, std::size_t length) {
  status answer;
  output_statement* out = statement_for_item(run, answer);
  if (out == nullptr) return answer;
  place_item(run, *out, length);
  put_all(run, *out, text, length);
  return out->result;
}

status put_integer_item(statement_run& run, std::int32_t value) {
  status answer;
  output_statement* out = statement_for_item(run, answer);
  if (out == nullptr) return answer;
  const std::size_t width =
      out->layout == record_layout::free_form
          ? integer_field_width
          : std::min(run.settings.progress.integer_width, integer_field_width);
  place_item(run, *out, width);
  char field[integer_field_width];
  format_integer_field(value, field, width);
  put_all(run, *out, field, width);
  return out->result;
}

status put_real_item(statement_run& run, double value) {
  status answer;
  output_statement* out = statement_for_item(run, answer);
  if (out == nullptr) return answer;
  place_item(run, *out, real_field_width);
  char field[real_field_width];
  format_real_field(value, field);
  put_all(run, *out, field, real_field_width);
  return out->result;
}

status end_record(statement_run& run) {
  if (end_of_refused(run)) return st::statement_in_progress;
  output_statement* out = std::get_if<output_statement>(&run.statement);
  if (out == nullptr) return st::ok;
  if (out->unit != nullptr) {
    if (out->layout == record_layout::progress) finish_layout(run, *out);
    finish_record(run, *out);
  }
  const status result = out->result;
  run.statement.emplace<std::monostate>();
  return result;
}

void note_console_read(statement_run& run) {
  run.writer.console_read_seen = true;
}

status finish_console_line(unit_table& units, unit_connection& c) {
  status s = st::ok;
  if (c.at.advance_mark == advance_state::armed)
    c.at.advance_mark = advance_state::none;
  else
    s = append_line_end(units, c);
  c.at.column = 0;
  const status w = write_out_buffer(units, c);
  return s != st::ok ? s : w;
}

}  // namespace textio
