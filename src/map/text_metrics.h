// text_metrics.h — how wide a text is drawn, measured with the font the pictures name first
// (DejaVu Sans) and a margin for a renderer that substitutes another.
#pragma once

#include <string_view>

namespace survey_map {

// The advance width of UTF-8 text in pixels at font_size pixels.
double text_width(std::string_view text, double font_size, bool bold);

}  // namespace survey_map
