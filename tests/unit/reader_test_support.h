// reader_test_support.h — an in-memory standard input for console reader tests, and read
// statements shaped like the survey's.
#pragma once

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/memory_run_test.h"
#include "support/platform_double.h"
#include "textio/run/run_context.h"
#include "textio/run/statement_entry.h"
#include "textio/statements/console_reader.h"
#include "textio/units/units.h"

namespace textio::testing_support {

// How the lines reach the reader: typed at a terminal (one line per read, CR LF added by the
// platform), or redirected with CR LF or bare LF line ends, in blocks of at most max_read bytes.
struct input_form {
  const char* name;
  bool terminal;
  const char* line_end;
  std::size_t max_read;
};

inline const input_form typed{"typed", true, "\n", SIZE_MAX};
inline const input_form redirected_crlf{"redirected CR LF", false, "\r\n", SIZE_MAX};
inline const input_form redirected_lf{"redirected LF", false, "\n", SIZE_MAX};

// Every form the line tables run in; the tiny blocks make values, repeat counts and CR LF pairs
// cross block boundaries at every position.
inline std::vector<input_form> every_input_form() {
  return {typed,
          redirected_crlf,
          redirected_lf,
          {"CR LF, 1-byte blocks", false, "\r\n", 1},
          {"CR LF, 2-byte blocks", false, "\r\n", 2},
          {"LF, 3-byte blocks", false, "\n", 3}};
}

inline std::string join_lines(const std::vector<std::string>& lines, const input_form& form) {
  std::string text;
  for (const std::string& line : lines)
    text += line + form.line_end;
  return text;
}

// A fresh run on an in-memory host with the given standard input (the run-time's own settings).
class reader_host : public testing_support::memory_run {
 public:
  explicit reader_host(std::string input, bool terminal = false, std::size_t max_read = SIZE_MAX)
      : memory_run(runtime_settings{}) {
    host.input = std::move(input);
    host.input_is_terminal = terminal;
    host.max_read = max_read;
    restart();
  }
  reader_host(const std::vector<std::string>& lines, const input_form& form)
      : reader_host(join_lines(lines, form), form.terminal, form.max_read) {}
};

// One read statement of real items, as the survey makes it: items stop after the first failure.
inline status read_reals(std::initializer_list<double*> targets) {
  begin_read();
  for (double* t : targets)
    if (read_real_item(*t) != st::ok) break;
  return end_read();
}

inline status read_text(char* target, std::size_t length) {
  begin_read();
  read_text_item(target, length);
  return end_read();
}

// Input lines begun on the console input since the start of the run; 0 before the first read.
inline std::int32_t input_line_number(statement_run& run) {
  const unit_connection* c = find_unit(run, console_input_unit);
  return c == nullptr ? 0 : c->at.line_number;
}

inline std::uint64_t bits(double d) {
  return std::bit_cast<std::uint64_t>(d);
}

}  // namespace textio::testing_support
