// report_run.h — the part of a run the error report works on: everything the statements have,
// the message file and the position of the statement being executed.
#pragma once

#include "textio/report/message_file.h"
#include "textio/report/report_text.h"
#include "textio/statements/statement_run.h"

namespace textio {

struct report_run : statement_run {
  using statement_run::statement_run;
  message_file_state message_file;
  statement_position position;
};

}  // namespace textio
