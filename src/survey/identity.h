// identity.h — what the survey tells the run-time about itself: the bounds of its arrays, the
// message file that words its reports, and the rest of the run settings.
#pragma once

#include <cstdint>

#include "textio/base/run_settings.h"

namespace survey {

inline constexpr std::int32_t NUMROOTS = 7;

inline constexpr char MESSAGE_FILE_NAME[] = "coord.err";
inline constexpr char MESSAGE_FILE_NAME_IN_REPORTS[] = "COORD.ERR";
inline constexpr char MESSAGE_FILE_SIGNATURE[] = "#coord 3.00";

inline constexpr textio::runtime_settings SETTINGS{
    8192,
    true,
    {1, NUMROOTS},
    {MESSAGE_FILE_NAME, MESSAGE_FILE_NAME_IN_REPORTS, MESSAGE_FILE_SIGNATURE},
};

}  // namespace survey
