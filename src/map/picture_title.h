// picture_title.h — a picture's title with the name of the student whose survey it shows: the
// name as given on the command line (any bytes) turned into text an SVG can hold, and cut short
// where the title would run off the picture.
#pragma once

#include <string>
#include <string_view>

namespace survey_map {

// Valid UTF-8 without control characters: a blank control (tab, line end) becomes a space, any
// other control character, a byte that is no part of a UTF-8 character and a character XML
// forbids become U+FFFD; blanks at either end go.
std::string printable_name(std::string_view bytes);

// title when the name holds nothing printable; otherwise named followed by the name, the name cut
// short with an ellipsis where the whole would be wider than width at the title's size.
std::string title_with_name(std::string_view title, std::string_view named, std::string_view name,
                            double width);

}  // namespace survey_map
