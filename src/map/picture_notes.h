// picture_notes.h — what both pictures say about the locations: their labels, grouped where
// locations share a place, and the notes on what could not be drawn.
#pragma once

#include <string>
#include <vector>

#include "map/coords_file.h"
#include "map/svg_document.h"

namespace survey_map {

// Locations that share one place in a picture get one label, such as "4, 6".
struct place_group {
  double x = 0.0;
  double y = 0.0;
  std::vector<int> numbers;
  std::string numbers_text() const;
};

// Groups the locations for which has_place holds, by exact equality of (x, y).
std::vector<place_group> group_places(const std::vector<location>& locations,
                                      bool (*has_place)(const location&),
                                      double (*place_y)(const location&));

// A note for a file that stops before the seventh location.
std::string completeness_note(const coords_file& survey);

// Writes the notes one under the other from y on; returns the y below the last.
double write_notes(svg_document& svg, double x, double y, const std::vector<std::string>& notes);

}  // namespace survey_map
