// identity.h — what the survey tells the run-time about itself: the bounds of its arrays, the
// message file that words its reports, and the rest of the run settings.
#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/base/run_settings.h"

namespace survey {

inline constexpr std::int32_t NUMROOTS = 7;

inline constexpr char MESSAGE_FILE_NAME[] = "coord.err";
inline constexpr char MESSAGE_FILE_NAME_IN_REPORTS[] = "COORD.ERR";
inline constexpr char MESSAGE_FILE_SIGNATURE[] = "#coord 3.00";

// The directory the coordinate file is named in.
inline constexpr char PROGRAM_DIRECTORY[] = "c:\\temp\\";

// The progress line: an empty first column, "text", a 2-column integer, "text", then the mark
// that lets the next console record continue the same line.
inline constexpr textio::layout_step PROGRESS_STEPS[] = {
    textio::layout_step::skip_column, textio::layout_step::item, textio::layout_step::item,
    textio::layout_step::item, textio::layout_step::request_advance};
inline constexpr std::size_t PROGRESS_INTEGER_WIDTH = 2;

inline constexpr textio::runtime_settings SETTINGS{
    8192,
    true,
    {1, NUMROOTS},
    {MESSAGE_FILE_NAME, MESSAGE_FILE_NAME_IN_REPORTS, MESSAGE_FILE_SIGNATURE},
    PROGRAM_DIRECTORY,
    {PROGRESS_STEPS, sizeof PROGRESS_STEPS / sizeof PROGRESS_STEPS[0], PROGRESS_INTEGER_WIDTH},
};

}  // namespace survey
