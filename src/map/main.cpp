// main.cpp — survey-map: the coordinate file of a survey run drawn as a map with walking
// directions, or the target function with its real roots and the survey's locations on it.
#include <CLI/CLI.hpp>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "map/coords_file.h"
#include "map/function_picture.h"
#include "map/map_picture.h"
#include "map/output_file.h"
#include "survey/identity.h"
#include "textio/host/program_file.h"

namespace {

constexpr int EXIT_UNREADABLE = 1;  // a file could not be read or written
constexpr int EXIT_MALFORMED = 2;   // a malformed coordinate file or command line

// No coordinate file comes near this size; a longer one fails its parse within the prefix.
constexpr std::size_t LARGEST_READ = 64 * 1024;

struct options {
  std::string input;
  std::string output;
  bool function = false;
  bool without_roots = false;
  std::string name;
  bool quiet = false;
  survey_map::function_range range;
};

int fail(int status, const std::string& message) {
  std::fprintf(stderr, "survey-map: %s\n", message.c_str());
  return status;
}

// Text from the command line in a message: a control character (a newline, a tab, an escape)
// shown as '?', so the message stays one line.
std::string one_line(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    out += byte < 0x20 || byte == 0x7f ? '?' : c;
  }
  return out;
}

// A file name in a message, in double quotes: where the name begins and ends is plain even when
// it holds blanks, a colon or a comma.
std::string quoted_name(const std::string& name) {
  return "\"" + one_line(name) + "\"";
}

// --help keeps within 80 columns: option texts start in column 31 of it.
constexpr std::size_t HELP_WIDTH = 80;
constexpr std::size_t OPTION_COLUMN = 30;

// Breaks text at blanks into lines of at most width characters.
std::string wrapped(std::string_view text, std::size_t width) {
  std::string out, line;
  while (!text.empty()) {
    const std::size_t blank = text.find(' ');
    const std::string_view word = text.substr(0, blank);
    text.remove_prefix(blank == std::string_view::npos ? text.size() : blank + 1);
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      out += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + std::string(word);
  }
  return out + line;
}

std::string option_text(std::string_view text) {
  return wrapped(text, HELP_WIDTH - OPTION_COLUMN);
}

// Where the survey itself writes the file, by the host's own rule. A path too long for the host
// is left as the program names it, so the read fails with that name.
std::string survey_coordinate_file() {
  char path[4096];
  if (!textio::program_file_path(survey::PROGRAM_DIRECTORY, survey::COORDINATE_FILE, path,
                                 sizeof path))
    return survey::COORDINATE_FILE;
  return path;
}

// The default input as --help names it: the file survey_coordinate_file() gives on this host.
#ifdef _WIN32
constexpr char DEFAULT_INPUT_HELP[] =
    "coordinate file written by survey (default c:\\temp\\coords.dat; with --function, none)";
#else
constexpr char DEFAULT_INPUT_HELP[] =
    "coordinate file written by survey (default $TMPDIR/coords.dat, or /tmp/survey-UID/coords.dat "
    "with UID your user id; with --function, none)";
#endif

void declare(CLI::App& app, options& opt) {
  app.get_formatter()->column_width(OPTION_COLUMN);
  app.add_option("coords", opt.input, option_text(DEFAULT_INPUT_HELP));
  app.add_option("-o,--output", opt.output,
                 option_text("SVG file to write (default coords.svg, or function.svg with "
                             "--function); - writes to standard output"));
  CLI::Option* function =
      app.add_flag("--function", opt.function,
                   option_text("draw f with its real roots and mark the x of every location "
                               "of the coordinate file on the curve"));
  app.add_option("--from", opt.range.from,
                 option_text("left end of the range of x drawn by --function"))
      ->capture_default_str()
      ->needs(function);
  app.add_option("--to", opt.range.to,
                 option_text("right end of the range of x drawn by --function"))
      ->capture_default_str()
      ->needs(function);
  app.add_flag("--without-roots", opt.without_roots,
               option_text("with --function, leave the roots unmarked and unnamed (a graph "
                           "for students, who are to find them)"))
      ->needs(function);
  app.add_option("--name", opt.name,
                 option_text("the student's name, written in the picture's title"));
  app.add_flag("-q,--quiet", opt.quiet,
               option_text("do not say on standard error what was written where"));
  app.set_version_flag("--version", "survey-map " SURVEY_MAP_VERSION);
}

// An empty name reads nothing: the plot of f alone.
int load(const std::string& path, survey_map::coords_file& survey) {
  if (path.empty()) return 0;
  std::string text;
  const std::string reason = survey_map::read_file_prefix(path, LARGEST_READ, text);
  if (!reason.empty())
    return fail(EXIT_UNREADABLE, "cannot read " + quoted_name(path) + ": " + reason);
  survey = survey_map::parse_coords(text);
  if (survey.error) {
    return fail(EXIT_MALFORMED, quoted_name(path) + ", line " + std::to_string(survey.error->line) +
                                    ": " + survey.error->problem);
  }
  return 0;
}

// --help and --version print as the parser words them; its errors are one line of this tool's.
int parse_failure(CLI::App& app, const CLI::ParseError& e) {
  if (e.get_exit_code() == 0) return app.exit(e);
  return fail(EXIT_MALFORMED, one_line(e.what()) + " (survey-map --help lists the options)");
}

std::string output_name(const std::string& output) {
  return output == "-" ? "standard output" : quoted_name(output);
}

// Unless quiet, or the picture went to standard output where it is seen, one line says what was
// written and where: a default output name is easily missed.
int write_picture(const options& opt, const std::string& picture) {
  const std::string reason = survey_map::write_output(opt.output, picture);
  if (!reason.empty()) {
    return fail(EXIT_UNREADABLE, "cannot write " + output_name(opt.output) + ": " + reason);
  }
  if (!opt.quiet && !survey_map::writes_to_standard_output(opt.output)) {
    std::fprintf(stderr, "survey-map: wrote the %s to %s\n", opt.function ? "plot of f" : "map",
                 quoted_name(survey_map::absolute_name(opt.output)).c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A file-size limit makes the write fail with its own report instead of killing the tool
  // before it can remove its temporary file.
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  // A reader that has gone makes the write fail with a line of the tool's, not end it silently.
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);
#endif
  CLI::App app{wrapped("Draws the coordinate file of a survey run as an SVG map with the walking "
                       "directions beside it, or, with --function, the survey's target function "
                       "f with its real roots.",
                       HELP_WIDTH),
               "survey-map"};
  options opt;
  declare(app, opt);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return parse_failure(app, e);
  }
  // An empty name given on purpose is a mistake, not a wish for the default.
  if (app.count("--output") > 0 && opt.output.empty()) {
    return fail(EXIT_MALFORMED,
                "--output names no file; give a file name, or - for standard output");
  }
  if (opt.function &&
      !(opt.range.from < opt.range.to && std::isfinite(opt.range.to - opt.range.from))) {
    return fail(EXIT_MALFORMED, "--from and --to must be numbers, --from below --to");
  }
  if (opt.input.empty() && !opt.function) opt.input = survey_coordinate_file();
  if (opt.output.empty()) opt.output = opt.function ? "function.svg" : "coords.svg";

  if (survey_map::output_is_input(opt.output, opt.input)) {
    return fail(EXIT_MALFORMED, "the output " + output_name(opt.output) +
                                    " is the coordinate file " + quoted_name(opt.input) +
                                    "; name another output");
  }
  survey_map::coords_file survey;
  if (const int status = load(opt.input, survey); status != 0) return status;
  const auto roots =
      opt.without_roots ? survey_map::roots_shown::hidden : survey_map::roots_shown::marked;
  return write_picture(opt, opt.function
                                ? survey_map::draw_function(survey, opt.range, roots, opt.name)
                                : survey_map::draw_map(survey, opt.name));
}
