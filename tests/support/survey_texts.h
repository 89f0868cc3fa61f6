// survey_texts.h — bytes every kind of test expects from or gives to the survey, written once: the
// line break of its records, the pause that ends each run, and the answers of one location.
#pragma once

#include <string>

namespace test_texts {

// Every record the program writes ends with these two bytes.
inline const std::string crlf = "\r\n";
// What the stop writes before it waits for Enter.
inline const std::string pause_texts = "\nProgram completed\nPress Enter to Continue.";
// The worked location: answered "n", then "1.125 2.375"; the bracket is [1.0, 1.5].
inline const std::string one_location = "n\n1.125 2.375\n";
// The worked location answered at each of the seven prompts.
inline const std::string seven_locations = one_location + one_location + one_location +
                                           one_location + one_location + one_location +
                                           one_location;

}  // namespace test_texts
