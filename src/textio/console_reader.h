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

// Clears the statement state and error_column (for in-process runs in tests).
void reset_console_reader();

}  // namespace textio
