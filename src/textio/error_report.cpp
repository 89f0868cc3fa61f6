// error_report.cpp — the statement position and the run-time error report.
#include "error_report.h"

namespace textio {

namespace {
statement_position position;
}  // namespace

void record_statement_position(std::int32_t line, const char* source_file) {
  position = statement_position{line, source_file};
}

void clear_statement_position() { position = statement_position{}; }

statement_position current_statement_position() { return position; }

}  // namespace textio
