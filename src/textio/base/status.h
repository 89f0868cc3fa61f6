// status.h — every status code an input/output statement, the stop or the subscript check can
// return, named once from the table in statuses.def (which also says what the bits of an error
// code mean); the error code and number each one is reported with, checked against the table at
// build time; and the rule that a statement's first failure stands.
#pragma once

#include <cstddef>
#include <cstdint>

namespace textio {

// A statement's result: 0 is success; the low 16 bits are what reports show.
using status = std::int32_t;

namespace st {
inline constexpr status ok = 0;
#define SURVEY_STATUS(name, value, error_code, error_number, note) \
  inline constexpr status name = value;
#include "textio/base/statuses.def"
#undef SURVEY_STATUS
}  // namespace st

// The error code each status is reported with.
namespace error_codes {
#define SURVEY_STATUS(name, value, error_code, error_number, note) \
  inline constexpr std::uint16_t name = error_code;
#include "textio/base/statuses.def"
#undef SURVEY_STATUS
}  // namespace error_codes

// One row of statuses.def, for code that walks every status.
struct status_row {
  const char* name;
  status value;
  std::uint16_t error_code;
  std::uint32_t error_number;
  const char* note;
};

inline constexpr status_row status_table[] = {
#define SURVEY_STATUS(name, value, error_code, error_number, note) \
  {#name, value, error_code, error_number, note},
#include "textio/base/statuses.def"
#undef SURVEY_STATUS
};

// Two rows of one value would report one status two ways.
constexpr bool values_are_distinct() {
  constexpr std::size_t rows = sizeof status_table / sizeof status_table[0];
  for (std::size_t i = 0; i < rows; ++i)
    for (std::size_t j = i + 1; j < rows; ++j)
      if (status_table[i].value == status_table[j].value) return false;
  return true;
}
static_assert(values_are_distinct(), "two rows of statuses.def share a value");

// The error code's bits, as statuses.def explains them.
inline constexpr std::uint16_t error_code_message_index = 0x00FF;
inline constexpr std::uint16_t error_code_record_clause = 0x0800;
inline constexpr std::uint16_t error_code_file_clause = 0x4000;

// Error code of the subscript check: message index 15, error number 16.
inline constexpr std::uint16_t subscript_error_code = st::subscript_out_of_range;

inline constexpr std::uint16_t end_of_file_error_code = error_codes::end_of_file;
inline constexpr std::uint16_t end_of_record_error_code = error_codes::end_of_record;

// The error code a nonzero status is reported with: -1 and -2, taken from the low 16 bits, are
// the end of file and the end of record.
constexpr std::uint16_t error_code_of(status s) {
  const auto low = static_cast<std::int16_t>(static_cast<std::uint16_t>(s & 0xFFFF));
  if (low == st::end_of_file) return end_of_file_error_code;
  if (low == st::end_of_record) return end_of_record_error_code;
  return static_cast<std::uint16_t>(low);
}

// The error number a report shows for an error code.
constexpr std::uint32_t error_number(std::uint16_t error_code) {
  return (error_code & error_code_message_index) + 1u;
}

// Every row of statuses.def is reported with the code and the number it gives, so a row typed
// wrongly fails the build.
constexpr bool status_table_agrees() {
  for (const status_row& row : status_table)
    if (row.value == st::ok || error_code_of(row.value) != row.error_code ||
        error_number(row.error_code) != row.error_number)
      return false;
  return true;
}
static_assert(status_table_agrees(), "a row of statuses.def disagrees with the report's rules");

// The first failure of a statement stands: a later one, or a success, leaves it as it is.
constexpr void keep_first(status& first, status next) {
  if (first == st::ok) first = next;
}

}  // namespace textio
