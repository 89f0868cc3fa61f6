// console_reader.h — free-form read statements from standard input: separators, null values,
// repeat counts, quoted text, and the digit-by-digit number conversion.
#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/base/status.h"
#include "textio/units/units.h"

namespace textio {

enum class repeat_kind { null_value, number, text };

// A read statement, from its begin_read to its end_read: the connection it reads, the character
// it looks at, its first failure, and the statements refused inside it (each still owed its end,
// which must not end this one).
struct input_statement {
  static constexpr std::size_t no_mark = static_cast<std::size_t>(-1);
  unit_connection* connection = nullptr;  // none when the console input could not be connected
  char current = ',';
  status result = st::ok;
  // While a repeat count is being looked for, the refill keeps the bytes from here on, so the
  // reader can go back to the count's first digit even when the digits cross a block boundary.
  std::size_t mark = no_mark;
  int refused = 0;
};

// What the reader keeps from one statement to the next: a pending repetition, whether the last
// byte taken was a CR, and the column of the last failure.
struct reader_state {
  std::int32_t repeat_remaining = 0;
  repeat_kind kind = repeat_kind::null_value;
  double saved_number = 0.0;
  char* saved_text = nullptr;  // from the platform's memory
  std::size_t saved_capacity = 0;
  std::size_t saved_length = 0;
  // The last byte taken from the input stream (the one swallowed after a CR included) was a CR.
  bool after_cr = false;
  std::int32_t last_error_column = 0;
};
struct statement_run;
// Gives back the memory a pending repetition holds (at the end of a run).
void drop_reader_memory(statement_run& run);

// The first read statement makes the console input connection ("STDIN").
status begin_read(statement_run& run);
// A null value leaves the target unchanged.
status read_real_item(statement_run& run, double& target);
status read_text_item(statement_run& run, char* target, std::size_t length);
// Ends the statement (skipping the rest of its last line) and returns its status.
status end_read(statement_run& run);

// The column at which the last statement failed with 0x5870, 0x586F or 0x587D; 0 before.
std::int32_t error_column(statement_run& run);

// The number conversion on a scanned mantissa: `chars` is an optional sign followed by decimal
// digits, accumulated one by one (each step M*10 + d formed in the extended format, then rounded
// to double), then scaled once by 10^(fraction_digits - exponent) in the extended format and
// rounded to double. The difference wraps around as a 32-bit integer.
double convert_scanned_number(const char* chars, std::size_t length, std::int32_t fraction_digits,
                              std::int32_t exponent);

// The digits of a scanned string (an optional sign, then digits) as a signed 32-bit integer,
// wrapping around on overflow; 0 when there is no digit.
std::int32_t scanned_integer(const char* chars, std::size_t length);

}  // namespace textio
