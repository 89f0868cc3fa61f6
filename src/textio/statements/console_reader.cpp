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
constexpr std::size_t no_mark = reader_state::no_mark;
constexpr std::size_t saved_text_minimum = 40;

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

void fail(statement_run& run, status s) {
  reader_state& rs = run.reader;
  if (rs.result == st::ok) rs.result = s;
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

refill_result refill_buffer(statement_run& run, unit_connection& c) {
  reader_state& rs = run.reader;
  connection_position& at = c.at;
  if (at.input_ended) return refill_result::end_of_input;
  std::size_t keep = 0;
  if (rs.mark != no_mark) {
    keep = at.fill - rs.mark;
    std::memmove(at.buffer, at.buffer + rs.mark, keep);
    rs.mark = 0;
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

refill_result take_byte(statement_run& run, unit_connection& c, char& byte) {
  if (c.at.read_index == c.at.fill) {
    const refill_result r = refill_buffer(run, c);
    if (r != refill_result::bytes) return r;
  }
  byte = c.at.buffer[c.at.read_index++];
  return refill_result::bytes;
}

void end_line_at_end_of_input(statement_run& run, connection_position& at) {
  run.reader.current = ' ';
  if (at.line_start) {
    fail(run, st::end_of_file);
    return;
  }
  at.at_line_end = true;
  at.input_ended = true;
}

void next_char(statement_run& run) {
  reader_state& rs = run.reader;
  if (rs.result != st::ok) {
    rs.current = ' ';
    return;
  }
  unit_connection& c = *rs.connection;
  connection_position& at = c.at;
  if (at.at_line_end) {
    rs.current = ' ';
    count_up(at.input_column);
    return;
  }
  char byte = 0;
  const refill_result r = take_byte(run, c, byte);
  if (r == refill_result::failed) {
    rs.current = ' ';
    fail(run, st::read_failed);
    return;
  }
  if (r == refill_result::end_of_input) {
    end_line_at_end_of_input(run, at);
    return;
  }
  count_up(at.input_column);
  const bool follows_cr = rs.after_cr;
  rs.after_cr = byte == '\r';
  if (byte == '\r') {
    // The byte after a CR is swallowed unseen (normally its LF); a failure there is ignored.
    char swallowed = 0;
    if (take_byte(run, c, swallowed) == refill_result::bytes) rs.after_cr = swallowed == '\r';
    at.at_line_end = true;
    rs.current = ' ';
  } else if (byte == '\n' && !follows_cr && !c.id.interactive) {
    // Redirected lines on this host end in a bare LF: it is read as the CR LF it stands for.
    at.at_line_end = true;
    rs.current = ' ';
  } else {
    rs.current = byte;
  }
  at.line_start = false;
}

void next_line(statement_run& run) {
  connection_position& at = run.reader.connection->at;
  count_up(at.line_number);
  at.input_column = 0;
  at.at_line_end = false;
  at.line_start = true;
}

void skip_blanks(statement_run& run) {
  reader_state& rs = run.reader;
  while (is_blank(rs.current) && rs.result == st::ok) {
    if (rs.connection->at.at_line_end) next_line(run);
    next_char(run);
  }
}

// Takes the digits that follow in the buffer directly: a digit never ends a line or needs a
// refill, so taking it is only counting it. Stops at the digit limit, so the digit that
// exceeds it is taken by the general path and fails there, at its own column.
void take_buffered_digits(statement_run& run, digit_buffer& b) {
  connection_position& at = run.reader.connection->at;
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
void scan_digits(statement_run& run, digit_buffer& b, bool fresh) {
  reader_state& rs = run.reader;
  if (fresh) b.length = 0;
  while (rs.result == st::ok) {
    const char ch = rs.current;
    if (is_digit(ch)) {
      if (b.length == digit_limit) {
        fail(run, st::bad_number);
        return;
      }
    } else if (!(fresh && b.length == 0 && (ch == '+' || ch == '-'))) {
      return;
    }
    b.chars[b.length++] = ch;
    if (is_digit(ch)) take_buffered_digits(run, b);
    next_char(run);
  }
}

// current is a digit: either the start of a repeat count "r*" or the first digit of a value.
// A number item keeps the digits scanned here (rescanning them from the first digit would take
// the same digits and stop at the same character); any other item goes back to the first digit.
enum class leading_digits { repeat_count, rescan_value, value_scanned };

leading_digits look_for_repeat_count(statement_run& run, digit_buffer* keep) {
  reader_state& rs = run.reader;
  connection_position& at = rs.connection->at;
  const std::int32_t first_column = at.input_column;
  rs.mark = at.read_index - 1;  // a digit is always the last byte taken
  digit_buffer count;
  scan_digits(run, count, true);
  const std::size_t first = rs.mark;
  rs.mark = no_mark;
  if (rs.result != st::ok) return leading_digits::repeat_count;
  if (rs.current == '*') {
    const std::int32_t r = scanned_integer(count.chars, count.length);
    next_char(run);
    if (r < 1)
      fail(run, st::bad_repeat);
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
  rs.current = count.chars[0];
  return leading_digits::rescan_value;
}

// True when a value is present with current its first character; false for a null value or a
// failure. Given keep, a value that begins with digits comes back with those digits in *keep,
// *kept set, and current the character after them.
bool locate_value(statement_run& run, digit_buffer* keep = nullptr, bool* kept = nullptr) {
  reader_state& rs = run.reader;
  skip_blanks(run);
  if (rs.current == ',') {
    next_char(run);
    skip_blanks(run);
  }
  if (rs.result != st::ok || is_separator(rs.current)) return false;
  if (is_digit(rs.current)) {
    const leading_digits found = look_for_repeat_count(run, keep);
    if (rs.result != st::ok) return false;
    if (found == leading_digits::value_scanned) {
      *kept = true;
      return true;
    }
    if (found == leading_digits::repeat_count && is_separator(rs.current)) {
      rs.kind = repeat_kind::null_value;
      return false;
    }
  }
  return true;
}

std::int32_t scan_exponent(statement_run& run) {
  const char t = raised(run.reader.current);
  digit_buffer exponent;
  if (t == 'E' || t == 'D') {
    next_char(run);
    scan_digits(run, exponent, true);
  } else if (t == '+' || t == '-') {
    scan_digits(run, exponent, true);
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
  text_taker(statement_run& run, char* target, std::size_t length)
      : run_(&run), target_(target), length_(length) {}

  void take(char ch) {
    if (taken_ < length_) target_[taken_] = ch;
    ++taken_;
    reader_state& rs = run_->reader;
    if (rs.repeat_remaining <= 0) return;
    if (rs.saved_length == rs.saved_capacity) {
      if (rs.result == st::ok) rs.result = st::bad_repeat;
      return;
    }
    rs.saved_text[rs.saved_length++] = ch;
  }

  void pad() {
    if (taken_ < length_) std::memset(target_ + taken_, ' ', length_ - taken_);
  }

 private:
  statement_run* run_;
  char* target_;
  std::size_t length_;
  std::size_t taken_ = 0;
};

// A quoted value continues over line ends, which add nothing to it; a doubled quote is one.
void read_quoted(statement_run& run, text_taker& taker) {
  reader_state& rs = run.reader;
  const char quote = rs.current;
  while (rs.result == st::ok) {
    next_char(run);
    if (rs.result != st::ok) return;
    if (rs.connection->at.at_line_end) {
      next_line(run);
      continue;
    }
    if (rs.current == quote) {
      next_char(run);
      if (rs.current != quote) return;
    }
    taker.take(rs.current);
  }
}

void read_unquoted(statement_run& run, text_taker& taker) {
  reader_state& rs = run.reader;
  while (rs.result == st::ok && !is_separator(rs.current)) {
    taker.take(rs.current);
    next_char(run);
  }
}

status repeat_number(statement_run& run, double& target) {
  reader_state& rs = run.reader;
  if (rs.kind == repeat_kind::number) target = rs.saved_number;
  if (rs.kind == repeat_kind::text) fail(run, st::bad_repeat);
  --rs.repeat_remaining;
  return rs.result;
}

status repeat_text(statement_run& run, char* target, std::size_t length) {
  reader_state& rs = run.reader;
  if (rs.kind == repeat_kind::text)
    fill_text(target, length, rs.saved_text, std::min(length, rs.saved_length));
  if (rs.kind == repeat_kind::number) fail(run, st::bad_repeat);
  --rs.repeat_remaining;
  return rs.result;
}

// The rest of the line is taken a buffer at a time: only a CR (or a bare LF in redirected
// input) can end it, and nothing in between is looked at.
void skip_rest_of_line(statement_run& run) {
  reader_state& rs = run.reader;
  unit_connection& c = *rs.connection;
  connection_position& at = c.at;
  while (!at.at_line_end && rs.result == st::ok) {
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
    next_char(run);
  }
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
  reader_state& rs = run.reader;
  discard_repetition(run);
  rs.result = st::ok;
  rs.current = ',';
  rs.mark = no_mark;
  rs.connection = nullptr;
  rs.owns_statement = false;
  if (run.in_progress) {
    rs.result = st::statement_in_progress;
    return rs.result;
  }
  run.in_progress = true;
  rs.owns_statement = true;
  unit_connection* c = find_unit(run, console_input_unit);
  if (c == nullptr) {
    const status s = connect_console(run, console_input_unit, c);
    if (s != st::ok) {
      run.statement_unit = c;  // the failed connection, so the report names "STDIN"
      rs.result = s;
      return s;
    }
    rs.after_cr = false;
  }
  rs.connection = c;
  run.statement_unit = c;
  c->at.last = last_operation::read;
  if (c->id.interactive) note_console_read(run);
  count_up(c->at.line_number);
  c->at.line_start = true;
  c->at.at_line_end = false;
  return st::ok;
}

status read_real_item(statement_run& run, double& target) {
  reader_state& rs = run.reader;
  if (rs.result != st::ok) return rs.result;
  if (rs.repeat_remaining > 0) return repeat_number(run, target);
  digit_buffer mantissa;
  bool scanned = false;
  if (!locate_value(run, &mantissa, &scanned)) return rs.result;
  if (rs.repeat_remaining > 0) rs.kind = repeat_kind::number;

  if (!scanned) scan_digits(run, mantissa, true);
  std::int32_t fraction_digits = 0;
  if (rs.current == '.') {
    next_char(run);
    const std::size_t before = mantissa.length;
    scan_digits(run, mantissa, false);
    fraction_digits = static_cast<std::int32_t>(mantissa.length - before);
  }
  if (rs.result != st::ok) return rs.result;
  if (!mantissa.has_digit()) {
    fail(run, st::bad_number);
    return rs.result;
  }
  const std::int32_t exponent = scan_exponent(run);
  if (rs.result != st::ok) return rs.result;

  const double x =
      convert_scanned_number(mantissa.chars, mantissa.length, fraction_digits, exponent);
  target = x;
  if (rs.repeat_remaining > 0) rs.saved_number = x;
  if (!is_separator(rs.current)) fail(run, st::not_separated);
  return rs.result;
}

status read_text_item(statement_run& run, char* target, std::size_t length) {
  reader_state& rs = run.reader;
  if (rs.result != st::ok) return rs.result;
  if (rs.repeat_remaining > 0) return repeat_text(run, target, length);
  if (!locate_value(run)) return rs.result;
  if (rs.repeat_remaining > 0) {
    rs.kind = repeat_kind::text;
    if (!make_saved_text(run, length)) {
      fail(run, st::no_memory);
      return rs.result;
    }
  }
  text_taker taker(run, target, length);
  if (rs.current == '\'' || rs.current == '"')
    read_quoted(run, taker);
  else
    read_unquoted(run, taker);
  taker.pad();
  if (!is_separator(rs.current)) fail(run, st::not_separated);
  return rs.result;
}

status end_read(statement_run& run) {
  reader_state& rs = run.reader;
  unit_connection* c = rs.connection;
  if (c != nullptr) {
    if (is_field_failure(rs.result)) rs.last_error_column = c->at.input_column;
    if (rs.result == st::ok || is_field_failure(rs.result)) {
      const status set_aside = rs.result;
      rs.result = st::ok;
      skip_rest_of_line(run);
      if (set_aside != st::ok) rs.result = set_aside;
      c->at.input_column = 0;
      c->at.line_start = true;
      c->at.at_line_end = false;
    }
  }
  discard_repetition(run);
  if (rs.owns_statement) run.in_progress = false;
  rs.owns_statement = false;
  return rs.result;
}

std::int32_t error_column(statement_run& run) {
  return run.reader.last_error_column;
}

std::int32_t input_line_number(statement_run& run) {
  const unit_connection* c = find_unit(run, console_input_unit);
  return c == nullptr ? 0 : c->at.line_number;
}

void drop_reader_memory(statement_run& run) {
  drop_saved_text(run);
}

}  // namespace textio
