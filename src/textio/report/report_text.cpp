// report_text.cpp — composition of the error report: pending text broken into lines of at most
// 79 characters, moved into a report buffer that keeps at most 255.
#include "textio/report/report_text.h"

#include <algorithm>
#include <cstring>

#include "textio/base/ascii.h"
#include "textio/base/run_settings.h"
#include "textio/report/message_file.h"
#include "textio/report/report_run.h"

namespace textio {

namespace {

// Room for a break to be taken while a piece is still arriving: the break only looks at the first
// 80 characters, so breaking as soon as the room is full gives the same lines as breaking after
// the piece.
constexpr std::size_t pending_capacity = 160;
constexpr std::size_t break_window = report_line_limit + 1;

class report_builder {
 public:
  report_builder(char* out, std::size_t capacity)
      : out_(out), capacity_(std::min(capacity, report_capacity)) {}

  // Fallback lines go straight into the report, unbroken.
  void put_direct(const char* text, std::size_t length) {
    const std::size_t room = capacity_ - length_;
    const std::size_t taken = std::min(room, length);
    std::memcpy(out_ + length_, text, taken);
    length_ += taken;
  }
  void put_direct(const char* text) { put_direct(text, std::strlen(text)); }
  void put_direct_number(std::int64_t value) {
    char digits[decimal_text_capacity];
    put_direct(digits, decimal_text(value, digits));
  }

  void add(char c) {
    if (pending_length_ == pending_capacity) break_while(break_window);
    pending_[pending_length_++] = c;
  }
  void end_piece() { break_while(report_line_limit); }

  void piece(const char* text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i)
      add(text[i]);
    end_piece();
  }
  void piece(const char* text) { piece(text, std::strlen(text)); }

  void number_piece(std::int64_t value) {
    char digits[decimal_text_capacity];
    const std::size_t length = decimal_text(value, digits);
    piece(digits, length);
  }

  // Moves the pending text into the report without a line end.
  void move_pending() {
    put_direct(pending_, pending_length_);
    pending_length_ = 0;
  }

  std::size_t length() const { return length_; }

 private:
  // A line ends at the last blank among the first 80 characters, which then begins the next
  // line; without one (or with only a leading one) the line is the first 79 characters.
  std::size_t break_position() const {
    const std::size_t window = std::min(pending_length_, break_window);
    for (std::size_t i = window; i-- > 1;)
      if (pending_[i] == ' ') return i;
    return report_line_limit;
  }

  void break_while(std::size_t threshold) {
    while (pending_length_ >= threshold) {
      const std::size_t at = break_position();
      put_direct(pending_, at);
      put_direct("\r\n", 2);
      std::memmove(pending_, pending_ + at, pending_length_ - at);
      pending_length_ -= at;
    }
  }

  char* out_;
  std::size_t capacity_;
  std::size_t length_ = 0;
  char pending_[pending_capacity];
  std::size_t pending_length_ = 0;
};

void add_phrase(report_run& run, report_builder& b, std::uint16_t record) {
  const char* text = phrase_text(run, record);
  for (; *text != '\0'; ++text)
    b.add(*text);
}

// The message text up to its NUL (or its 147th byte), with its escapes replaced. An escape
// other than the three known ones keeps its "%" and its byte as they are, and a "%" that ends
// the text stays a lone "%": a damaged file still yields readable text and never reads past
// the text field.
void add_message_text(report_run& run, report_builder& b, const unsigned char* text) {
  std::size_t length = 0;
  while (length < message_text_size && text[length] != 0)
    ++length;
  for (std::size_t i = 0; i < length; ++i) {
    const char c = static_cast<char>(text[i]);
    if (c != escape_mark || i + 1 == length) {
      b.add(c);
      continue;
    }
    const unsigned char code = text[++i];
    if (code == escape_phrase_267) {
      add_phrase(run, b, phrase::escape_text);
    } else if (code == escape_phrase_264) {
      add_phrase(run, b, phrase::system_class);
    } else if (code == escape_percent) {
      b.add(escape_mark);
    } else {
      b.add(escape_mark);
      b.add(static_cast<char>(code));
    }
  }
  b.end_piece();
}

void add_references(report_run& run, report_builder& b, const unsigned char* record) {
  const unsigned char* references = record + message_references_offset;
  if (references[0] == 0) return;
  b.piece(phrase_text(run, phrase::before_references));
  for (std::size_t i = 0; i < message_reference_count && references[i] != 0; ++i) {
    if (i > 0) b.piece(".");
    b.number_piece(references[i]);
  }
  const unsigned char message_class = record[message_class_offset];
  if (message_class == class_system) b.piece(phrase_text(run, phrase::system_class));
  if (message_class == class_input) b.piece(phrase_text(run, phrase::input_class));
}

void add_file_clause(report_run& run, report_builder& b, std::uint16_t error_code,
                     const report_subject& subject) {
  if ((error_code & error_code_file_clause) == 0 || !subject.present) return;
  b.piece(",");
  b.piece(" FILE=");
  b.piece(subject.name, strnlen(subject.name, sizeof subject.name));
  b.piece(", UNIT=");
  if (subject.console)
    b.piece("*");
  else
    b.number_piece(subject.unit);
  if ((error_code & error_code_record_clause) == 0) return;
  b.piece(" RECORD=");
  b.number_piece(subject.record);
  b.piece(phrase_text(run, phrase::before_column));
  b.number_piece(subject.column);
}

void add_statement_position(report_run& run, report_builder& b, statement_position position) {
  if (position.line == 0) return;
  b.piece(".\r\n");
  b.piece(phrase_text(run, phrase::before_line));
  b.number_piece(position.line);
  b.piece(phrase_text(run, phrase::after_line));
  if (position.source_file != nullptr) b.piece(position.source_file);
  b.move_pending();
}

void add_message_form(report_run& run, report_builder& b, std::uint16_t error_code,
                      const report_subject& subject, statement_position position) {
  unsigned char record[message_record_size];
  if (!read_message_record(run, static_cast<std::uint8_t>(error_code & 0xFF), record)) {
    b.put_direct("Missing error text, error # ");
    b.put_direct_number(error_number(error_code));
    return;
  }
  add_message_text(run, b, record);
  add_references(run, b, record);
  add_file_clause(run, b, error_code, subject);
  b.move_pending();
  add_statement_position(run, b, position);
}

void add_fallback(report_run& run, report_builder& b, const char* opening,
                  std::uint16_t error_code) {
  b.put_direct(opening);
  b.put_direct("\"");
  b.put_direct(run.settings.message_file.name_in_reports);
  b.put_direct("\", error # ");
  b.put_direct_number(error_number(error_code));
}

}  // namespace

std::size_t compose_report(report_run& run, std::uint16_t error_code, const report_subject& subject,
                           statement_position position, char* out, std::size_t capacity) {
  if (current_error_text_state(run) == error_text_state::not_looked_for)
    locate_error_text_file(run);
  report_builder b(out, capacity);
  switch (current_error_text_state(run)) {
    case error_text_state::ready:
      add_message_form(run, b, error_code, subject, position);
      break;
    case error_text_state::cannot_open:
      add_fallback(run, b, "Cannot open error file ", error_code);
      break;
    case error_text_state::incompatible:
    case error_text_state::not_looked_for:
      add_fallback(run, b, "Incompatible error file ", error_code);
      break;
  }
  b.piece(".\r\n");
  b.move_pending();
  return b.length();
}

}  // namespace textio
