// report_text.h — the text of a run-time error report: the message form worded from the message
// file, or a one-line fallback, broken into lines and cut to the report's length.
#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/base/status.h"

namespace textio {

// The report is written with one write of at most this many bytes; the rest is dropped.
inline constexpr std::size_t report_capacity = 255;
// Pending text is broken before it reaches this many characters per line.
inline constexpr std::size_t report_line_limit = 79;

// What the file clause of a report names: the connection the failing statement worked on, copied
// before the units are closed.
struct report_subject {
  bool present = false;
  char name[264] = {};
  bool console = false;  // shown as UNIT=*
  std::int32_t unit = 0;
  std::int32_t record = 0;
  std::int32_t column = 0;
};

// The statement being executed, named by its place in the program's own source.
struct statement_position {
  std::int32_t line = 0;  // 0: none recorded
  const char* source_file = nullptr;
};

struct report_run;

// Composes the report into out (at most min(capacity, report_capacity) bytes, no NUL) and returns
// its length. Looks for the message file on first use.
std::size_t compose_report(report_run& run, std::uint16_t error_code, const report_subject& subject,
                           statement_position position, char* out, std::size_t capacity);

}  // namespace textio
