// records.h — the coordinate file's records as the program itself lays them out, for the numbers
// a hand-in shows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace survey_check {

// The file's records without their line ends (CR LF, or LF alone); a last record without one is
// a record too.
std::vector<std::string> record_lines(std::string_view file);

struct shown_location {
  double x = 0.0;
  double y = 0.0;
  double y_miles = 0.0;  // the North-South distance the file shows
};

struct laid_out_records {
  std::string file;                  // what the program writes for these x and y
  std::vector<std::string> y_walks;  // the North-South record laid out for the distance shown
};

// At most seven locations: the program's own writer, run in this process on an in-memory host.
laid_out_records lay_out_records(const std::vector<shown_location>& locations);

}  // namespace survey_check
