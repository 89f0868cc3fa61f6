// coords_file.h — reads a coordinate file as the survey writes it: five records per location,
// numbers in 25-column fields, asterisks for values that are not numbers.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "survey/identity.h"

namespace survey_map {

// One of the two walking directions of a location: the distance in miles (not a number when the
// file shows asterisks) and the compass word the file names.
struct walk_leg {
  double miles = 0.0;
  std::string direction;
};

struct location {
  int number = 0;
  double x = 0.0;  // not a number when the file shows asterisks
  double y = 0.0;
  walk_leg east_west;
  walk_leg north_south;
};

inline constexpr int SURVEY_LOCATIONS = survey::NUMROOTS;

struct parse_error {
  int line = 0;
  std::string problem;
};

struct coords_file {
  std::vector<location> locations;  // in file order, numbered from 1
  std::optional<parse_error> error;
};

// A file may end after any whole location (a run that stopped early); the last line may lack its
// line end. Lines end in CR LF or LF.
coords_file parse_coords(std::string_view text);

// Reads one 25-column real field: 25 asterisks give a NaN; an empty optional means the field is
// neither a number nor asterisks.
std::optional<double> parse_real_field(std::string_view field);

}  // namespace survey_map
