// map.cpp — the map of a coordinate file for the page: the map tool's own picture, made from the
// file's bytes, without the tool's command line.
#include <emscripten.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "map/coords_file.h"
#include "map/map_picture.h"

namespace {

// What the last call made, read by the page through picture_bytes and picture_length.
std::string picture;

}  // namespace

// The SVG of the file, with the student's name (UTF-8, maybe empty) in its title, or (returning
// false) the reason it cannot be drawn.
extern "C" EMSCRIPTEN_KEEPALIVE bool draw_coordinate_file(const char* text, std::size_t length,
                                                          const char* name,
                                                          std::size_t name_length) {
  const survey_map::coords_file survey = survey_map::parse_coords(std::string_view(text, length));
  if (survey.error) {
    picture = "line " + std::to_string(survey.error->line) + ": " + survey.error->problem;
    return false;
  }
  picture = survey_map::draw_map(survey, std::string_view(name, name_length));
  return true;
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* picture_bytes() {
  return picture.data();
}

extern "C" EMSCRIPTEN_KEEPALIVE std::size_t picture_length() {
  return picture.size();
}
