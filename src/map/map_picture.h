// map_picture.h — the survey drawn as a map: the points, the walk between them in location
// order, and the walking directions as a table beside it.
#pragma once

#include <string>

#include "map/coords_file.h"

namespace survey_map {

std::string draw_map(const coords_file& survey);

}  // namespace survey_map
