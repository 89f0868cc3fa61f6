// console_reader.h — free-form read statements from standard input: separators, null values,
// repeat counts, quoted text, and the digit-by-digit number conversion.
#pragma once

#include <cstddef>
#include <cstdint>

#include "status.h"
#include "units.h"

namespace textio {

// The first read statement makes the console input connection ("STDIN").
status begin_read();
// A null value leaves the target unchanged.
status read_real_item(double& target);
status read_text_item(char* target, std::size_t length);
// Ends the statement (skipping the rest of its last line) and returns its status.
status end_read();

// The column at which the last statement failed with 0x5870, 0x586F or 0x587D; 0 before.
std::int32_t error_column();

// Input lines begun on the console input since the start of the run; 0 before the first read.
std::int32_t input_line_number();

// Clears the statement state and error_column (for in-process runs in tests).
void reset_console_reader();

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
