// console_reader.cpp — free-form read statements on the console input: locating values, repeat
// counts, quoted text, and the digit-by-digit number conversion.
#include "textio/statements/console_reader.h"

#include <algorithm>
#include <cstring>

#include "textio/arithmetic/extended.h"
#include "textio/statements/record_writer.h"
#include "textio/statements/statement_run.h"

namespace textio {

namespace {

// A sign and 30 digits do not fit: the 31st character fails the scan.
constexpr std::size_t digit_limit = 30;
constexpr std::size_t saved_text_minimum = 40;
constexpr std::size_t no_mark = input_statement::no_mark;

struct digit_buffer {
  char chars[digit_limit + 1];
  std::size_t length = 0;

  bool has_digit() const {
    return std::any_of(chars, chars + length, [](char ch) { return ch >= '0' && ch <= '9'; });
  }
};

// Line and column counters wrap around like the 32-bit registers they stand for.
void count_up(std::int32_t& v, std::uint32_t by = 1) {
  v = static_cast<std::int32_t>(static_cast<std::uint32_t>(v) + by);
}

bool is_digit(char ch) {
  return ch >= '0' && ch <= '9';
}
bool is_blank(char ch) {
  return ch == ' ' || ch == '\t';
}
bool is_separator(char ch) {
  return is_blank(ch) || ch == ',' || ch == '/';
}
char raised(char ch) {
  return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

enum class refill_result { bytes, end_of_input, failed };

refill_result refill_buffer(statement_run& run, input_statement& in, unit_connection& c) {
  connection_position& at = c.at;
  if (at.input_ended) return refill_result::end_of_input;
  std::size_t keep = 0;
  if (in.mark != no_mark) {
    keep = at.fill - in.mark;
    std::memmove(at.buffer, at.buffer + in.mark, keep);
    in.mark = 0;
  }
  at.fill = keep;
  at.read_index = keep;
  char* room = at.buffer + keep;
  const std::size_t room_size = at.capacity - keep;
  const io_result r = c.id.interactive ? run.os().read_console(c.id.os_handle, room, room_size)
                                       : run.os().read(c.id.os_handle, room, room_size);
  if (r.error != failure::none) return refill_result::failed;
  if (r.count <= 0) {
    at.input_ended = true;
    return refill_result::end_of_input;
  }
  at.fill += static_cast<std::size_t>(r.count);
  return refill_result::bytes;
}

refill_result take_byte(statement_run& run, input_statement& in, unit_connection& c, char& byte) {
  if (c.at.read_index == c.at.fill) {
    const refill_result r = refill_buffer(run, in, c);
    if (r != refill_result::bytes) return r;
  }
  byte = c.at.buffer[c.at.read_index++];
  return refill_result::bytes;
}

void end_line_at_end_of_input(input_statement& in, connection_position& at) {
  in.current = ' ';
  if (at.line_start) {
    keep_first(in.result, st::end_of_file);
    return;
  }
  at.at_line_end = true;
  at.input_ended = true;
}

void next_char(statement_run& run, input_statement& in) {
  reader_state& rs = run.reader;
  if (in.result != st::ok) {
    in.current = ' ';
    return;
  }
  unit_connection& c = *in.connection;
  connection_position& at = c.at;
  if (at.at_line_end) {
    in.current = ' ';
    count_up(at.input_column);
    return;
  }
  char byte = 0;
  const refill_result r = take_byte(run, in, c, byte);
  if (r == refill_result::failed) {
    in.current = ' ';
    keep_first(in.result, st::read_failed);
    return;
  }
  if (r == refill_result::end_of_input) {
    end_line_at_end_of_input(in, at);
    return;
  }
  count_up(at.input_column);
  const bool follows_cr = rs.after_cr;
  rs.after_cr = byte == '\r';
  if (byte == '\r') {
    // The byte after a CR is swallowed unseen (normally its LF); a failure there is ignored.
    char swallowed = 0;
    if (take_byte(run, in, c, swallowed) == refill_result::bytes) rs.after_cr = swallowed == '\r';
    at.at_line_end = true;
    in.current = ' ';
  } else if (byte == '\n' && !follows_cr && !c.id.interactive) {
    // Redirected lines on this host end in a bare LF: it is read as the CR LF it stands for.
    at.at_line_end = true;
    in.current = ' ';
  } else {
    in.current = byte;
  }
  at.line_start = false;
}

void next_line(input_statement& in) {
  connection_position& at = in.connection->at;
  count_up(at.line_number);
  at.input_column = 0;
  at.at_line_end = false;
  at.line_start = true;
}

void skip_blanks(statement_run& run, input_statement& in) {
  while (is_blank(in.current) && in.result == st::ok) {
    if (in.connection->at.at_line_end) next_line(in);
    next_char(run, in);
  }
}

// Takes the digits that follow in the buffer directly: a digit never ends a line or needs a
// refill, so taking it is only counting it. Stops at the digit limit, so the digit that
// exceeds it is taken by the general path and fails there, at its own column.
void take_buffered_digits(input_statement& in, digit_buffer& b) {
  connection_position& at = in.connection->at;
  if (at.at_line_end) return;
  const char* bytes = at.buffer;
  std::size_t i = at.read_index;
  const std::size_t end = at.fill;
  std::size_t length = b.length;
  while (i < end && length < digit_limit && is_digit(bytes[i]))
    b.chars[length++] = bytes[i++];
  count_up(at.input_column, static_cast<std::uint32_t>(i - at.read_index));
  at.read_index = i;
  b.length = length;
}

// Takes digits (and a sign as the first character of a fresh buffer) until another character,
// which stays in current.
void scan_digits(statement_run& run, input_statement& in, digit_buffer& b, bool fresh) {
  if (fresh) b.length = 0;
  while (in.result == st::ok) {
    const char ch = in.current;
    if (is_digit(ch)) {
      if (b.length == digit_limit) {
        keep_first(in.result, st::bad_number);
        return;
      }
    } else if (!(fresh && b.length == 0 && (ch == '+' || ch == '-'))) {
      return;
    }
    b.chars[b.length++] = ch;
    if (is_digit(ch)) take_buffered_digits(in, b);
    next_char(run, in);
  }
}

// current is a digit: either the start of a repeat count "r*" or the first digit of a value.
// A number item keeps the digits scanned here (rescanning them from the first digit would take
// the same digits and stop at the same character); any other item goes back to the first digit.
enum class leading_digits { repeat_count, rescan_value, value_scanned };

leading_digits look_for_repeat_count(statement_run& run, input_statement& in, digit_buffer* keep) {
  reader_state& rs = run.reader;
  connection_position& at = in.connection->at;
  const std::int32_t first_column = at.input_column;
  in.mark = at.read_index - 1;  // a digit is always the last byte taken
  digit_buffer count;
  scan_digits(run, in, count, true);
  const std::size_t first = in.mark;
  in.mark = no_mark;
  if (in.result != st::ok) return leading_digits::repeat_count;
  if (in.current == '*') {
    const std::int32_t r = scanned_integer(count.chars, count.length);
    next_char(run, in);
    if (r < 1)
      keep_first(in.result, st::bad_repeat);
    else
      rs.repeat_remaining = r - 1;
    return leading_digits::repeat_count;
  }
  if (keep != nullptr) {
    *keep = count;
    return leading_digits::value_scanned;
  }
  at.read_index = first + 1;
  rs.after_cr = false;
  at.input_column = first_column;
  at.at_line_end = false;
  at.line_start = false;
  in.current = count.chars[0];
  return leading_digits::rescan_value;
}

// True when a value is present with current its first character; false for a null value or a
// failure. Given keep, a value that begins with digits comes back with those digits in *keep,
// *kept set, and current the character after them.
bool locate_value(statement_run& run, input_statement& in, digit_buffer* keep = nullptr,
                  bool* kept = nullptr) {
  reader_state& rs = run.reader;
  skip_blanks(run, in);
  if (in.current == ',') {
    next_char(run, in);
    skip_blanks(run, in);
  }
  if (in.result != st::ok || is_separator(in.current)) return false;
  if (is_digit(in.current)) {
    const leading_digits found = look_for_repeat_count(run, in, keep);
    if (in.result != st::ok) return false;
    if (found == leading_digits::value_scanned) {
      *kept = true;
      return true;
    }
    if (found == leading_digits::repeat_count && is_separator(in.current)) {
      rs.kind = repeat_kind::null_value;
      return false;
    }
  }
  return true;
}

std::int32_t scan_exponent(statement_run& run, input_statement& in) {
  const char t = raised(in.current);
  digit_buffer exponent;
  if (t == 'E' || t == 'D') {
    next_char(run, in);
    scan_digits(run, in, exponent, true);
  } else if (t == '+' || t == '-') {
    scan_digits(run, in, exponent, true);
  } else {
    return 0;
  }
  return scanned_integer(exponent.chars, exponent.length);
}

void drop_saved_text(statement_run& run) {
  reader_state& rs = run.reader;
  if (rs.saved_text != nullptr) run.os().release(rs.saved_text);
  rs.saved_text = nullptr;
  rs.saved_capacity = 0;
  rs.saved_length = 0;
}

bool make_saved_text(statement_run& run, std::size_t length) {
  reader_state& rs = run.reader;
  drop_saved_text(run);
  if (length > static_cast<std::size_t>(-1) / 2) return false;
  const std::size_t capacity = std::max(2 * length, saved_text_minimum);
  rs.saved_text = static_cast<char*>(run.os().allocate(capacity));
  if (rs.saved_text == nullptr) return false;
  rs.saved_capacity = capacity;
  return true;
}

void discard_repetition(statement_run& run) {
  reader_state& rs = run.reader;
  rs.repeat_remaining = 0;
  rs.kind = repeat_kind::null_value;
  drop_saved_text(run);
}

void fill_text(char* target, std::size_t length, const char* from, std::size_t count) {
  std::memcpy(target, from, count);
  std::memset(target + count, ' ', length - count);
}

// A text value: the first `length` characters go into the target, the rest are dropped.
class text_taker {
 public:
  text_taker(statement_run& run, input_statement& in, char* target, std::size_t length)
      : run_(&run), in_(&in), target_(target), length_(length) {}

  void take(char ch) {
    if (taken_ < length_) target_[taken_] = ch;
    ++taken_;
    reader_state& rs = run_->reader;
    if (rs.repeat_remaining <= 0) return;
    if (rs.saved_length == rs.saved_capacity) {
      keep_first(in_->result, st::bad_repeat);
      return;
    }
    rs.saved_text[rs.saved_length++] = ch;
  }

  void pad() {
    if (taken_ < length_) std::memset(target_ + taken_, ' ', length_ - taken_);
  }

 private:
  statement_run* run_;
  input_statement* in_;
  char* target_;
  std::size_t length_;
  std::size_t taken_ = 0;
};

// A quoted value continues over line ends, which add nothing to it; a doubled quote is one.
void read_quoted(statement_run& run, input_statement& in, text_taker& taker) {
  const char quote = in.current;
  while (in.result == st::ok) {
    next_char(run, in);
    if (in.result != st::ok) return;
    if (in.connection->at.at_line_end) {
      next_line(in);
      continue;
    }
    if (in.current == quote) {
      next_char(run, in);
      if (in.current != quote) return;
    }
    taker.take(in.current);
  }
}

void read_unquoted(statement_run& run, input_statement& in, text_taker& taker) {
  while (in.result == st::ok && !is_separator(in.current)) {
    taker.take(in.current);
    next_char(run, in);
  }
}

status repeat_number(statement_run& run, input_statement& in, double& target) {
  reader_state& rs = run.reader;
  if (rs.kind == repeat_kind::number) target = rs.saved_number;
  if (rs.kind == repeat_kind::text) keep_first(in.result, st::bad_repeat);
  --rs.repeat_remaining;
  return in.result;
}

status repeat_text(statement_run& run, input_statement& in, char* target, std::size_t length) {
  reader_state& rs = run.reader;
  if (rs.kind == repeat_kind::text)
    fill_text(target, length, rs.saved_text, std::min(length, rs.saved_length));
  if (rs.kind == repeat_kind::number) keep_first(in.result, st::bad_repeat);
  --rs.repeat_remaining;
  return in.result;
}

// The rest of the line is taken a buffer at a time: only a CR (or a bare LF in redirected
// input) can end it, and nothing in between is looked at.
void skip_rest_of_line(statement_run& run, input_statement& in) {
  reader_state& rs = run.reader;
  unit_connection& c = *in.connection;
  connection_position& at = c.at;
  while (!at.at_line_end && in.result == st::ok) {
    if (at.read_index < at.fill) {
      const char* from = at.buffer + at.read_index;
      const std::size_t available = at.fill - at.read_index;
      const void* cr = std::memchr(from, '\r', available);
      std::size_t plain =
          cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - from) : available;
      if (!c.id.interactive) {
        const void* lf = std::memchr(from, '\n', plain);
        if (lf) plain = static_cast<std::size_t>(static_cast<const char*>(lf) - from);
      }
      if (plain > 0) {
        count_up(at.input_column, static_cast<std::uint32_t>(plain));
        at.read_index += plain;
        at.line_start = false;
        rs.after_cr = false;
        continue;
      }
    }
    next_char(run, in);
  }
}

// The read statement an item belongs to, when the item may run: not once the statement has
// failed, nor for an item of a refused statement (0x0073), nor outside a read statement.
input_statement* statement_for_item(statement_run& run, status& answer) {
  if (inside_refused(run)) {
    answer = st::statement_in_progress;
    return nullptr;
  }
  input_statement* in = std::get_if<input_statement>(&run.statement);
  if (in == nullptr) {
    answer = st::ok;
    return nullptr;
  }
  answer = in->result;
  return in->result == st::ok ? in : nullptr;
}

bool is_field_failure(status s) {
  return s == st::bad_number || s == st::not_separated || s == st::bad_repeat;
}

}  // namespace

std::int32_t scanned_integer(const char* chars, std::size_t length) {
  std::uint32_t value = 0;
  bool negative = false;
  for (std::size_t i = 0; i < length; ++i) {
    const char ch = chars[i];
    if (is_digit(ch))
      value = value * 10u + static_cast<std::uint32_t>(ch - '0');
    else if (ch == '-')
      negative = true;
  }
  if (negative) value = 0u - value;
  return static_cast<std::int32_t>(value);
}

namespace {
constexpr int exact_digit_limit = 15;  // 10^15 - 1 < 2^53
}  // namespace

double convert_scanned_number(const char* chars, std::size_t length, std::int32_t fraction_digits,
                              std::int32_t exponent) {
  bool negative = false;
  // Below 10^15 every step M*10 + d is an integer under 2^53, exact in both formats, so the
  // first fifteen digits can be gathered as an integer without changing any rounding.
  std::uint64_t exact = 0;
  int exact_digits = 0;
  std::size_t i = 0;
  for (; i < length && exact_digits < exact_digit_limit; ++i) {
    const char ch = chars[i];
    if (ch == '-') negative = true;
    if (!is_digit(ch)) continue;
    exact = exact * 10 + static_cast<std::uint64_t>(ch - '0');
    ++exact_digits;
  }
  double m = static_cast<double>(exact);
  for (; i < length; ++i) {
    const char ch = chars[i];
    if (ch == '-') negative = true;
    if (!is_digit(ch)) continue;
    // M*10 is exact in the extended format; the sum rounds there, then again to double.
    const extended sum = extended(m) * extended(10.0) + extended::from_int32(ch - '0');
    m = sum.to_double();
  }
  if (negative) m = -m;
  const std::uint32_t k =
      static_cast<std::uint32_t>(fraction_digits) - static_cast<std::uint32_t>(exponent);
  const std::int32_t signed_k = static_cast<std::int32_t>(k);
  if (signed_k > 0) return (extended(m) / power_of_ten(k)).to_double();
  if (signed_k < 0) return (extended(m) * power_of_ten(0u - k)).to_double();
  return m;
}

status begin_read(statement_run& run) {
  if (refuse_inside_running(run)) return st::statement_in_progress;
  input_statement& in = run.statement.emplace<input_statement>();
  discard_repetition(run);
  unit_connection* c = find_unit(run, console_input_unit);
  if (c == nullptr) {
    const status s = connect_console(run, console_input_unit, c);
    if (s != st::ok) {
      run.statement_unit = c;  // the failed connection, so the report names "STDIN"
      in.result = s;
      return s;
    }
    run.reader.after_cr = false;
  }
  in.connection = c;
  run.statement_unit = c;
  c->at.last = last_operation::read;
  if (c->id.interactive) note_console_read(run);
  count_up(c->at.line_number);
  c->at.line_start = true;
  c->at.at_line_end = false;
  return st::ok;
}

status read_real_item(statement_run& run, double& target) {
  status answer;
  input_statement* statement = statement_for_item(run, answer);
  if (statement == nullptr) return answer;
  input_statement& in = *statement;
  reader_state& rs = run.reader;
  if (rs.repeat_remaining > 0) return repeat_number(run, in, target);
  digit_buffer mantissa;
  bool scanned = false;
  if (!locate_value(run, in, &mantissa, &scanned)) return in.result;
  if (rs.repeat_remaining > 0) rs.kind = repeat_kind::number;

  if (!scanned) scan_digits(run, in, mantissa, true);
  std::int32_t fraction_digits = 0;
  if (in.current == '.') {
    next_char(run, in);
    const std::size_t before = mantissa.length;
    scan_digits(run, in, mantissa, false);
    fraction_digits = static_cast<std::int32_t>(mantissa.length - before);
  }
  if (in.result != st::ok) return in.result;
  if (!mantissa.has_digit()) {
    keep_first(in.result, st::bad_number);
    return in.result;
  }
  const std::int32_t exponent = scan_exponent(run, in);
  if (in.result != st::ok) return in.result;

  const double x =
      convert_scanned_number(mantissa.chars, mantissa.length, fraction_digits, exponent);
  target = x;
  if (rs.repeat_remaining > 0) rs.saved_number = x;
  if (!is_separator(in.current)) keep_first(in.result, st::not_separated);
  return in.result;
}

status read_text_item(statement_run& run, char* target, std::size_t length) {
  status answer;
  input_statement* statement = statement_for_item(run, answer);
  if (statement == nullptr) return answer;
  input_statement& in = *statement;
  reader_state& rs = run.reader;
  if (rs.repeat_remaining > 0) return repeat_text(run, in, target, length);
  if (!locate_value(run, in)) return in.result;
  if (rs.repeat_remaining > 0) {
    rs.kind = repeat_kind::text;
    if (!make_saved_text(run, length)) {
      keep_first(in.result, st::no_memory);
      return in.result;
    }
  }
  text_taker taker(run, in, target, length);
  if (in.current == '\'' || in.current == '"')
    read_quoted(run, in, taker);
  else
    read_unquoted(run, in, taker);
  taker.pad();
  if (!is_separator(in.current)) keep_first(in.result, st::not_separated);
  return in.result;
}

status end_read(statement_run& run) {
  if (end_of_refused(run)) return st::statement_in_progress;
  input_statement* statement = std::get_if<input_statement>(&run.statement);
  if (statement == nullptr) return st::ok;
  input_statement& in = *statement;
  unit_connection* c = in.connection;
  if (c != nullptr) {
    if (is_field_failure(in.result)) run.reader.last_error_column = c->at.input_column;
    if (in.result == st::ok || is_field_failure(in.result)) {
      const status set_aside = in.result;
      in.result = st::ok;
      skip_rest_of_line(run, in);
      if (set_aside != st::ok) in.result = set_aside;
      c->at.input_column = 0;
      c->at.line_start = true;
      c->at.at_line_end = false;
    }
  }
  discard_repetition(run);
  const status result = in.result;
  run.statement.emplace<std::monostate>();
  return result;
}

std::int32_t error_column(statement_run& run) {
  return run.reader.last_error_column;
}

void drop_reader_memory(statement_run& run) {
  drop_saved_text(run);
}

}  // namespace textio
