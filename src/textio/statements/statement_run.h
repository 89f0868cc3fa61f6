// statement_run.h — the part of a run the statements work on: the unit table, the statement in
// progress, and what the writer and the reader keep from one statement to the next.
#pragma once

#include <variant>

#include "textio/statements/console_reader.h"
#include "textio/statements/record_writer.h"
#include "textio/units/units.h"

namespace textio {

// Only one input/output statement is in progress at a time: the slot holds it from its begin to
// its end, or holds none.
using statement_slot = std::variant<std::monostate, output_statement, input_statement>;

struct statement_run : unit_table {
  using unit_table::unit_table;
  statement_slot statement;
  writer_state writer;
  reader_state reader;
};

inline bool statement_running(const statement_run& run) {
  return !std::holds_alternative<std::monostate>(run.statement);
}

// The count of statements refused inside the one in progress; none when none is in progress.
inline int* refused_inside(statement_run& run) {
  if (auto* out = std::get_if<output_statement>(&run.statement)) return &out->refused;
  if (auto* in = std::get_if<input_statement>(&run.statement)) return &in->refused;
  return nullptr;
}

// A statement that begins while another is in progress is refused, and counted in the running
// one until its own end comes.
inline bool refuse_inside_running(statement_run& run) {
  int* refused = refused_inside(run);
  if (refused == nullptr) return false;
  ++*refused;
  return true;
}

// Whether an item call belongs to a refused statement.
inline bool inside_refused(statement_run& run) {
  const int* refused = refused_inside(run);
  return refused != nullptr && *refused > 0;
}

// Whether an end call is a refused statement's own end; it is then no longer owed.
inline bool end_of_refused(statement_run& run) {
  int* refused = refused_inside(run);
  if (refused == nullptr || *refused == 0) return false;
  --*refused;
  return true;
}

}  // namespace textio
