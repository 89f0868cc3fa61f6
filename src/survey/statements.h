// statements.h — the survey's input/output statements: each opens its record or read, feeds its
// items until one fails, ends, and hands the status to the error report.
#pragma once

#include <cstdint>
#include <string_view>

#include "textio/run/statement_entry.h"

namespace survey {

// The statement's place in this program's source, for the error report.
#define SURVEY_HERE __LINE__, __FILE_NAME__

// One output statement: WRITE(unit, SURVEY_HERE).text(...).real(...).end();
class WRITE {
 public:
  WRITE(std::int32_t unit, std::int32_t line, const char* source,
        textio::record_layout layout = textio::record_layout::free_form);
  WRITE& text(std::string_view t);
  WRITE& integer(std::int32_t v);
  WRITE& real(double v);
  void end();

 private:
  textio::status status_;
};

// One read statement from the console: READ(SURVEY_HERE).text(c, 1).real(x).end();
class READ {
 public:
  READ(std::int32_t line, const char* source);
  READ& text(char* target, std::size_t length);
  READ& real(double& target);
  void end();

 private:
  textio::status status_;
};

inline constexpr std::int32_t CONSOLE = textio::console_output_unit;

}  // namespace survey
