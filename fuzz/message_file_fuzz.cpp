// message_file_fuzz.cpp — libFuzzer target: arbitrary bytes as the message file coord.err,
// reports composed for several error codes with a connection and a statement position. Oracles:
// the report stays within its 255 bytes, the fallback lines are exact, and every accepted file
// yields a report that ends in "." CR LF unless it was cut.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/platform_double.h"
#include "survey/identity.h"
#include "textio/report/message_file.h"
#include "textio/report/report_text.h"
#include "textio/run/run_context.h"
#include "textio/run/statement_entry.h"

namespace {

constexpr std::uint16_t codes[] = {0x485D, 0x5870, 0x4088, 0x487C, 0x008D, 15, 0x00FF, 0x0000};

void require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "oracle failed: %s\n", what);
  std::abort();
}

std::string fallback(const char* opening, std::uint16_t code) {
  return std::string(opening) + "\"COORD.ERR\", error # " +
         std::to_string(textio::error_number(code)) + ".\r\n";
}

void check_report(textio::report_run& run, std::uint16_t code, const std::string& report) {
  require(report.size() <= textio::report_capacity, "report longer than 255");
  switch (textio::current_error_text_state(run)) {
    case textio::error_text_state::cannot_open:
      require(report == fallback("Cannot open error file ", code), "cannot_open line");
      break;
    case textio::error_text_state::incompatible:
      require(report == fallback("Incompatible error file ", code), "incompatible line");
      break;
    case textio::error_text_state::ready:
      if (report.size() < textio::report_capacity)
        require(report.size() >= 3 && report.compare(report.size() - 3, 3, ".\r\n") == 0,
                "report ends in . CR LF");
      break;
    case textio::error_text_state::not_looked_for:
      require(false, "file never looked for");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  textio::memory_platform host;
  host.files["coord.err"].data.assign(reinterpret_cast<const char*>(data), size);
  textio::run_context run(host, survey::SETTINGS);

  textio::report_subject subject;
  subject.present = true;
  std::memset(subject.name, 'N', 200);
  subject.unit = 3;
  subject.record = -2147483647 - 1;
  subject.column = 2147483647;
  const textio::statement_position position{-7, "survey_driver.cpp"};

  for (const std::uint16_t code : codes) {
    char out[textio::report_capacity + 1];
    out[textio::report_capacity] = '#';
    const std::size_t length =
        textio::compose_report(run, code, subject, position, out, sizeof out);
    require(out[textio::report_capacity] == '#', "wrote past the report");
    check_report(run, code, std::string(out, length));
  }

  return 0;
}
