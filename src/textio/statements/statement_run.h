// statement_run.h — the part of a run the statements work on: the unit table, the output
// statement's state and the read statement's state.
#pragma once

#include "textio/statements/console_reader.h"
#include "textio/statements/record_writer.h"
#include "textio/units/units.h"

namespace textio {

struct statement_run : unit_table {
  using unit_table::unit_table;
  writer_state writer;
  reader_state reader;
};

}  // namespace textio
