// map_picture.h — the survey drawn as a map: numbered points, the walk between them in location
// order, insets that magnify points too close to tell apart, and a table of the coordinates and
// walking directions under it.
#pragma once

#include <string>
#include <string_view>

#include "map/coords_file.h"
#include "map/svg_document.h"

namespace survey_map {

// The picture with the boxes and lines it drew, for checking that nothing collides. A name, when
// given, is the student's, put in the title.
picture map_picture(const coords_file& survey, std::string_view name = {});

std::string draw_map(const coords_file& survey, std::string_view name = {});

}  // namespace survey_map
