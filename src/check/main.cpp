// main.cpp — survey-check: a class's hand-ins (a folder of students' folders, or a zip of it)
// judged, with report.csv, report.html and a feedback page per student in the output folder.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "check/hand_ins.h"
#include "check/host_files.h"
#include "check/judge.h"
#include "check/report.h"
#include "check/text_util.h"
#include "textio/host/platform.h"

namespace {

using survey_check::judgement;

// Zero is returned for a judged class and also for --help and --version; 2 covers both a bad
// command line and hand-ins that cannot be read; 1 is only for reports that cannot be written.
constexpr int EXIT_JUDGED = 0;
constexpr int EXIT_NOT_WRITTEN = 1;
constexpr int EXIT_USAGE = 2;

#ifndef SURVEY_CHECK_VERSION
// This is pasted next to the literal in the version message, so it must stay a string literal.
#define SURVEY_CHECK_VERSION "(unknown)"
#endif

constexpr char USAGE[] =
    "Usage: survey-check HANDINS [-o DIR]\n"
    "\n"
    "Judges a class's hand-ins of the survey: HANDINS is a folder with one folder per student\n"
    "(coords.dat, and answers.txt when kept), or a zip of such folders. Writes report.csv,\n"
    "report.html and feedback/<student>.html to DIR (default survey-check-report).\n"
    "\n"
    "  -o DIR     write the reports to DIR\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";

// Writes can be short, so the loop drops what was written and tries again with the rest. It gives
// up quietly on a null handle, an error or a write of zero bytes, so a message may be cut off.
void say(textio::platform& host, textio::std_stream stream, std::string_view text) {
  const textio::handle h = host.std_handle(stream);
  while (!h.is_null() && !text.empty()) {
    const textio::io_result put = host.write(h, text.data(), text.size());
    if (put.error != textio::failure::none || put.count <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(put.count));
  }
}

// Returns the status it is given, so a caller can end main with a single return.
int fail(textio::platform& host, int status, const std::string& message) {
  say(host, textio::std_stream::error, "survey-check: " + message + "\n");
  return status;
}

struct options {
  std::string hand_ins;
  std::string output = "survey-check-report";
};

// Empty when the command line is good, else why not.
std::string parse(int argc, char** argv, options& o, bool& help, bool& version) {
  // This flag is what makes a second -o an error while the default output folder is still in
  // place.
  bool have_output = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    // --help and --version only set a flag and parsing goes on. An error after them still returns,
    // but main checks help and version first. An error before them, as in "--bogus --help", ends
    // parsing before the flag is set.
    if (word == "--help" || word == "-h") {
      help = true;
    } else if (word == "--version") {
      version = true;
    } else if (word == "-o" || word == "--output") {
      if (i + 1 == argc) return "-o needs a folder";
      if (have_output) return "-o given twice";
      o.output = argv[++i];
      have_output = true;
      // The folder is stored before the check, so "-o" followed by an empty argument is caught
      // here.
      if (o.output.empty()) return "-o needs a folder";
    } else if (word.size() > 1 && word[0] == '-') {
      return "unknown option " + std::string(word);
    } else if (o.hand_ins.empty()) {
      o.hand_ins = word;
      if (o.hand_ins.empty()) return "HANDINS is empty";
    } else {
      return "more than one HANDINS (" + o.hand_ins + ", " + std::string(word) + ")";
    }
  }
  // Help and version need no HANDINS; every other run does.
  if (o.hand_ins.empty() && !help && !version) return "no HANDINS given";
  return {};
}

std::string summary(const std::vector<judgement>& judged, const std::string& output) {
  int right = 0;
  for (const judgement& j : judged)
    right += j.outcome == survey_check::verdict::right ? 1 : 0;
  return std::to_string(judged.size()) + " hand-ins judged, " + std::to_string(right) +
         " right; the reports are in " + output + "\n";
}

// Every file name is worked out before any page is written, because the class page links to these
// same names. The taken set is shared across all students, so each name is chosen knowing the ones
// before it.
textio::failure write_reports(textio::platform& host, const std::vector<judgement>& judged,
                              const std::string& output) {
  using survey_check::join;
  const std::string feedback = join(host, output, "feedback");
  textio::failure f = survey_check::make_directories(host, feedback);
  if (f != textio::failure::none) return f;
  std::set<std::string> taken;
  std::vector<std::string> names;
  for (const judgement& j : judged)
    names.push_back(survey_check::safe_file_name(j.student, taken) + ".html");
  // Writing stops at the first failure. Feedback pages come first, then report.csv, then
  // report.html.
  for (std::size_t i = 0; i < judged.size() && f == textio::failure::none; ++i)
    f = survey_check::write_whole_file(host, join(host, feedback, names[i]),
                                       survey_check::feedback_page(judged[i]));
  if (f == textio::failure::none)
    f = survey_check::write_whole_file(host, join(host, output, "report.csv"),
                                       survey_check::report_csv(judged));
  if (f == textio::failure::none)
    f = survey_check::write_whole_file(host, join(host, output, "report.html"),
                                       survey_check::class_page(judged, names));
  return f;
}

}  // namespace

// Help wins over version, and both win over a usage error.
int main(int argc, char** argv) {
  textio::platform& host = textio::host_platform();
  options o;
  bool help = false, version = false;
  const std::string wrong = parse(argc, argv, o, help, version);
  if (help) {
    say(host, textio::std_stream::output, USAGE);
    return EXIT_JUDGED;
  }
  if (version) {
    say(host, textio::std_stream::output, "survey-check " SURVEY_CHECK_VERSION "\n");
    return EXIT_JUDGED;
  }
  if (!wrong.empty()) return fail(host, EXIT_USAGE, wrong + " (try survey-check --help)");
  std::vector<judgement> judged;
  // The callback judges each hand-in as read_hand_ins delivers it, so the reports keep that order.
  // A non-empty return means the hand-ins could not be read at all.
  const std::string unreadable = survey_check::read_hand_ins(
      host, o.hand_ins,
      [&](survey_check::hand_in&& student) { judged.push_back(survey_check::judge(student)); });
  if (!unreadable.empty()) return fail(host, EXIT_USAGE, unreadable);
  // Reports are still written when nothing was judged.
  if (write_reports(host, judged, o.output) != textio::failure::none)
    return fail(host, EXIT_NOT_WRITTEN, "cannot write the reports in " + o.output);
  say(host, textio::std_stream::output, summary(judged, o.output));
  return EXIT_JUDGED;
}
