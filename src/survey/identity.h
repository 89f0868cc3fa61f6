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

// What "survey --help" and "survey --version" show. The build gives every target of the project
// its version; a tool built on its own for the build machine, which never shows the text, has
// none.
#ifndef SURVEY_VERSION
#define SURVEY_VERSION "(unknown)"
#endif
inline constexpr char USAGE_TEXT[] =
    "Usage: survey [--help | --version]\n"
    "\n"
    "Asks for seven roots of f(x), each with its neighbouring roots, finds each root again by\n"
    "bisection and by the secant method, and writes the map coordinates to coords.dat in the\n"
    "temporary folder (c:\\temp on Windows; $TMPDIR, or /tmp, elsewhere), replacing it.\n"
    "The answers are read from standard input; any other argument is ignored.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";
inline constexpr char VERSION_TEXT[] = "survey " SURVEY_VERSION "\n";

// The directory the coordinate file is named in.
inline constexpr char PROGRAM_DIRECTORY[] = "c:\\temp\\";
// The coordinate file, named as the program opens it.
inline constexpr char COORDINATE_FILE[] = "c:\\temp\\coords.dat";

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
    {USAGE_TEXT, VERSION_TEXT},
    PROGRAM_DIRECTORY,
    {PROGRESS_STEPS, sizeof PROGRESS_STEPS / sizeof PROGRESS_STEPS[0], PROGRESS_INTEGER_WIDTH},
};

}  // namespace survey
