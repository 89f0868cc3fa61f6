// main.cpp — survey-map: the coordinate file of a survey run drawn as a map with walking
// directions, or the target function with its real roots and the survey's locations on it.
#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "map/coords_file.h"
#include "map/function_picture.h"
#include "map/map_picture.h"
#include "map/output_file.h"

namespace {

constexpr int EXIT_UNREADABLE = 1;  // a file could not be read or written
constexpr int EXIT_MALFORMED = 2;   // a malformed coordinate file or command line

// No coordinate file comes near this size; a longer one fails its parse within the prefix.
constexpr std::size_t LARGEST_READ = 64 * 1024;

struct options {
  std::string input;
  std::string output;
  bool function = false;
  survey_map::function_range range;
};

int fail(int status, const std::string& message) {
  std::fprintf(stderr, "survey-map: %s\n", message.c_str());
  return status;
}

// Where the survey itself writes the file.
std::string survey_coordinate_file() {
  const char* directory = std::getenv("TMPDIR");
  return std::string(directory != nullptr && *directory != '\0' ? directory : "/tmp") +
         "/coords.dat";
}

void declare(CLI::App& app, options& opt) {
  app.add_option("coords", opt.input,
                 "coordinate file written by survey (default $TMPDIR/coords.dat, or "
                 "/tmp/coords.dat; with --function, none)");
  app.add_option("-o,--output", opt.output,
                 "SVG file to write (default coords.svg, or function.svg with --function)");
  CLI::Option* function =
      app.add_flag("--function", opt.function,
                   "draw f with its real roots and mark the x of every location of the "
                   "coordinate file on the curve");
  app.add_option("--from", opt.range.from, "left end of the range of x drawn by --function")
      ->capture_default_str()
      ->needs(function);
  app.add_option("--to", opt.range.to, "right end of the range of x drawn by --function")
      ->capture_default_str()
      ->needs(function);
  app.set_version_flag("--version", "survey-map " SURVEY_MAP_VERSION);
}

// An empty name reads nothing: the plot of f alone.
int load(const std::string& path, survey_map::coords_file& survey) {
  if (path.empty()) return 0;
  std::string text;
  const std::string reason = survey_map::read_file_prefix(path, LARGEST_READ, text);
  if (!reason.empty()) return fail(EXIT_UNREADABLE, "cannot read " + path + ": " + reason);
  survey = survey_map::parse_coords(text);
  if (survey.error) {
    return fail(EXIT_MALFORMED, path + ", line " + std::to_string(survey.error->line) + ": " +
                                    survey.error->problem);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "Draws the coordinate file of a survey run as an SVG map with the walking directions "
      "beside it, or, with --function, the survey's target function f with its real roots.",
      "survey-map"};
  options opt;
  declare(app, opt);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : EXIT_MALFORMED;
  }
  if (opt.function &&
      !(opt.range.from < opt.range.to && std::isfinite(opt.range.to - opt.range.from))) {
    return fail(EXIT_MALFORMED, "--from and --to must be numbers, --from below --to");
  }
  if (opt.input.empty() && !opt.function) opt.input = survey_coordinate_file();
  if (opt.output.empty()) opt.output = opt.function ? "function.svg" : "coords.svg";

  survey_map::coords_file survey;
  if (const int status = load(opt.input, survey); status != 0) return status;
  const std::string picture =
      opt.function ? survey_map::draw_function(survey, opt.range) : survey_map::draw_map(survey);
  const std::string reason = survey_map::replace_file(opt.output, picture);
  if (!reason.empty()) return fail(EXIT_UNREADABLE, "cannot write " + opt.output + ": " + reason);
  return 0;
}
