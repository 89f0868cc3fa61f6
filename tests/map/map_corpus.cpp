// map_corpus.cpp — writes survey-map's test cases into a folder as coordinate files, with a list
// of the command line that draws each one, so that two builds of survey-map can be run on the
// same inputs and their outputs compared (tools/compare-maps.sh).
//
//   map_corpus FOLDER    FOLDER/cases.tsv: one line per case, its name, then its arguments,
//                        tab-separated, the input named relative to FOLDER
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "map_cases.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: map_corpus FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  std::vector<survey_map::testing::map_case> cases = survey_map::testing::map_cases();
  cases.push_back({"the golden seven locations",
                   survey_map::testing::source_file("tests/e2e/golden/seven_locations.coords")});
  for (survey_map::testing::map_case& c : survey_map::testing::random_number_cases(60, 27))
    cases.push_back(std::move(c));

  std::ofstream list(folder + "/cases.tsv", std::ios::binary);
  int number = 0;
  for (const survey_map::testing::map_case& c : cases) {
    char name[32];
    std::snprintf(name, sizeof name, "case-%03d.coords", ++number);
    list << c.name;
    // A plot of f alone has no file; every other case has one, empty ones included.
    if (!(c.function && c.coords.empty())) {
      std::ofstream(folder + "/" + name, std::ios::binary) << c.coords;
      list << '\t' << name;
    }
    if (c.function) {
      char range[96];
      std::snprintf(range, sizeof range, "\t--function\t--from\t%.17g\t--to\t%.17g", c.from, c.to);
      list << range;
    }
    // A name that would break its line of the list is left to the in-process tests.
    if (!c.student.empty() && c.student.find_first_of("\t\r\n") == std::string::npos)
      list << "\t--name=" << c.student;
    list << '\n';
  }
  if (!list.flush()) {
    std::fprintf(stderr, "map_corpus: cannot write %s/cases.tsv\n", folder.c_str());
    return 1;
  }
  std::printf("%d cases in %s\n", number, folder.c_str());
  return 0;
}
