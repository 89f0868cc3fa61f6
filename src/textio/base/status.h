// status.h — every status code an input/output statement or the stop can return, named once.
#pragma once

#include <cstdint>

namespace textio {

// A statement's result: 0 is success; the low 16 bits are what reports show.
using status = std::int32_t;

namespace st {
inline constexpr status ok = 0;
inline constexpr status end_of_file = -1;    // reported as error code 0x485D
inline constexpr status end_of_record = -2;  // reported as error code 0x585C
inline constexpr status no_memory = 0x004F;
inline constexpr status cut_off_failed = 0x005E;
inline constexpr status bad_unit_number = 0x0072;
inline constexpr status statement_in_progress = 0x0073;
inline constexpr status no_more_search_handles = 0x008D;
inline constexpr status position_failed = 0x4079;
inline constexpr status close_failed = 0x407A;
inline constexpr status cannot_open = 0x4088;
inline constexpr status empty_file_name = 0x4089;
inline constexpr status file_exists = 0x4095;
inline constexpr status file_not_found = 0x4096;
inline constexpr status sharing_violation = 0x409F;
inline constexpr status read_failed = 0x487B;
inline constexpr status write_failed = 0x487C;
inline constexpr status not_separated = 0x586F;  // value followed by a non-separator
inline constexpr status bad_number = 0x5870;     // no digit, or more than 30 characters
inline constexpr status bad_repeat = 0x587D;     // zero repeat count, type clash, text too long
}  // namespace st

// Error code of the subscript check: message index 15, error number 16.
inline constexpr std::uint16_t subscript_error_code = 15;

}  // namespace textio
