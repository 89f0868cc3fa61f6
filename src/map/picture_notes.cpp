// picture_notes.cpp — labels and notes shared by the map and the plot of f.
#include "map/picture_notes.h"

namespace survey_map {

// Puts ", " only between numbers, so {4, 6} gives "4, 6" and a group with no numbers gives "".
std::string place_group::numbers_text() const {
  std::string text;
  for (int n : numbers)
    text += (text.empty() ? "" : ", ") + std::to_string(n);
  return text;
}

// Groups keep the order in which their first location appears. Each kept location is checked
// against every group so far, so the cost grows with the square of the count.
std::vector<place_group> group_places(const std::vector<location>& locations,
                                      bool (*has_place)(const location&),
                                      double (*place_y)(const location&)) {
  std::vector<place_group> groups;
  for (const location& place : locations) {
    if (!has_place(place)) continue;
    const double y = place_y(place);
    bool joined = false;
    for (place_group& group : groups) {
      // Exact equality of doubles: places that differ only in their last bits get separate labels.
      if (group.x == place.x && group.y == y) {
        group.numbers.push_back(place.number);
        joined = true;
        break;
      }
    }
    if (!joined) groups.push_back(place_group{place.x, y, {place.number}});
  }
  return groups;
}

std::string completeness_note(const coords_file& survey) {
  const int finished = static_cast<int>(survey.locations.size());
  // A complete file gets "", which write_notes skips and so leaves no line.
  if (finished == SURVEY_LOCATIONS) return "";
  if (finished == 0) {
    return "The file holds no location: the run that wrote it ended before the first was "
           "finished.";
  }
  return "The file ends after location " + std::to_string(finished) + " of " +
         std::to_string(SURVEY_LOCATIONS) + ": the run that wrote it ended early.";
}

double write_notes(svg_document& svg, double x, double y, const std::vector<std::string>& notes) {
  for (const std::string& note : notes) {
    if (note.empty()) continue;
    svg.text(x, y, note, text_class::note);
    // Each drawn note moves the next 18 down. Skipped empty notes take no room, so with no drawn
    // notes the starting y comes back.
    y += 18.0;
  }
  return y;
}

}  // namespace survey_map
