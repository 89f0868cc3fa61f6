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

status append_line_end(unit_table& run, unit_connection& c) {
  const status s = append_byte(run, c, '\r');
  return s != st::ok ? s : append_byte(run, c, '\n');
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
void put(statement_run& run, char ch) {
  writer_state& ws = run.writer;
  if (ws.result != st::ok) return;
  ws.result = emit_char(run, *ws.unit, ch);
}

void put_all(statement_run& run, const char* text, std::size_t length) {
  for (std::size_t i = 0; i < length && run.writer.result == st::ok; ++i)
    put(run, text[i]);
}

void start_record(unit_connection& c) {
  ++c.at.record_number;
  c.at.column = 0;
  c.at.last = last_operation::write;
}

// The record's end, shared by end_record and the split of an over-long record. It runs after a
// failure too: the unit's state must be ready for the next record, only the bytes are dropped.
void finish_record(statement_run& run, unit_connection& c) {
  writer_state& ws = run.writer;
  if (deferred(c)) {
    if (c.at.control_pending) put(run, ' ');
    if (c.at.advance_mark == advance_state::requested) c.at.advance_mark = advance_state::armed;
    c.at.control_pending = true;
  } else {
    put(run, '\r');
    put(run, '\n');
  }
  c.at.column = 0;
  if (c.id.device) {
    const status s = write_out_buffer(run, c);
    if (ws.result == st::ok) ws.result = s;
  }
}

void fit_item(statement_run& run, std::size_t width) {
  unit_connection& c = *run.writer.unit;
  if (c.at.column <= 1) return;
  // On the console the carriage control takes position 1, so 81 positions hold 80 characters.
  const std::size_t limit = c.id.line_width + (deferred(c) ? 1u : 0u);
  if (static_cast<std::size_t>(c.at.column) + width <= limit) return;
  finish_record(run, c);
  start_record(c);
  if (deferred(c)) put(run, ' ');
}

void apply_step(statement_run& run, layout_step step) {
  writer_state& ws = run.writer;
  switch (step) {
    case layout_step::skip_column:
      ws.blank_owed = true;
      break;
    case layout_step::request_advance:
      if (deferred(*ws.unit)) ws.unit->at.advance_mark = advance_state::requested;
      break;
    case layout_step::item:
      break;
  }
}

// Runs the layout up to and including the next item step. Items beyond the layout are written
// as they come.
void advance_layout_to_item(statement_run& run) {
  writer_state& ws = run.writer;
  const progress_layout& layout = run.settings.progress;
  while (ws.next_step < layout.step_count && layout.steps[ws.next_step] != layout_step::item)
    apply_step(run, layout.steps[ws.next_step++]);
  if (ws.next_step < layout.step_count) ++ws.next_step;
  if (ws.blank_owed) {
    ws.blank_owed = false;
    put(run, ' ');
  }
}

void finish_layout(statement_run& run) {
  writer_state& ws = run.writer;
  const progress_layout& layout = run.settings.progress;
  for (; ws.next_step < layout.step_count; ++ws.next_step)
    apply_step(run, layout.steps[ws.next_step]);
}

// Item calls do nothing once the statement has failed (or when they belong to a refused one).
bool item_may_run(statement_run& run, status& answer) {
  writer_state& ws = run.writer;
  if (ws.refused > 0) {
    answer = st::statement_in_progress;
    return false;
  }
  answer = ws.result;
  return ws.active && ws.unit != nullptr && ws.result == st::ok;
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
  writer_state& ws = run.writer;
  if (run.in_progress) {
    ++ws.refused;
    return st::statement_in_progress;
  }
  run.in_progress = true;
  ws.clear_statement();
  ws.active = true;
  ws.layout = layout;
  unit_connection* c = nullptr;
  ws.result = locate_output_unit(run, unit, c);
  run.statement_unit = c;
  if (ws.result != st::ok) return ws.result;
  ws.unit = c;
  start_record(*c);
  ws.result = prepare_for_write(run, *c);
  if (ws.result != st::ok) return ws.result;
  // A free-form console record writes its line break at once, so even an empty record has one.
  if (deferred(*c) && layout == record_layout::free_form) put(run, ' ');
  return ws.result;
}

status put_text_item(statement_run& run, const char* text, std::size_t length) {
  writer_state& ws = run.writer;
  status answer;
  if (!item_may_run(run, answer)) return answer;
  if (ws.layout == record_layout::free_form)
    fit_item(run, length);
  else
    advance_layout_to_item(run);
  put_all(run, text, length);
  return ws.result;
}

status put_integer_item(statement_run& run, std::int32_t value) {
  writer_state& ws = run.writer;
  status answer;
  if (!item_may_run(run, answer)) return answer;
  char field[integer_field_width];
  std::size_t width = integer_field_width;
  if (ws.layout == record_layout::free_form) {
    fit_item(run, width);
  } else {
    advance_layout_to_item(run);
    width = std::min(run.settings.progress.integer_width, integer_field_width);
  }
  format_integer_field(value, field, width);
  put_all(run, field, width);
  return ws.result;
}

status put_real_item(statement_run& run, double value) {
  writer_state& ws = run.writer;
  status answer;
  if (!item_may_run(run, answer)) return answer;
  if (ws.layout == record_layout::free_form)
    fit_item(run, real_field_width);
  else
    advance_layout_to_item(run);
  char field[real_field_width];
  format_real_field(value, field);
  put_all(run, field, real_field_width);
  return ws.result;
}

status end_record(statement_run& run) {
  writer_state& ws = run.writer;
  if (ws.refused > 0) {
    --ws.refused;
    return st::statement_in_progress;
  }
  if (!ws.active) return st::ok;
  if (ws.unit != nullptr) {
    if (ws.layout == record_layout::progress) finish_layout(run);
    finish_record(run, *ws.unit);
  }
  const status result = ws.result;
  ws.active = false;
  ws.unit = nullptr;
  run.in_progress = false;
  return result;
}

void note_console_read(statement_run& run) {
  run.writer.console_read_seen = true;
}

status finish_console_line(unit_table& run, unit_connection& c) {
  status s = st::ok;
  if (c.at.advance_mark == advance_state::armed)
    c.at.advance_mark = advance_state::none;
  else
    s = append_line_end(run, c);
  c.at.column = 0;
  const status w = write_out_buffer(run, c);
  return s != st::ok ? s : w;
}

}  // namespace textio
