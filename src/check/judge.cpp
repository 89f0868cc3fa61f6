// judge.cpp — the checks of one hand-in, in the order the verdict names them: readable, what the
// program writes (the student's answers replayed through the program, or without them the
// records laid out again for the numbers shown), complete, right.
#include "check/judge.h"

#include <algorithm>
#include <cmath>

#include "check/in_process_run.h"
#include "check/records.h"
#include "check/roots.h"
#include "survey/identity.h"

namespace survey_check {

namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
constexpr int RECORDS_PER_LOCATION = 5;
constexpr double MILES_PER_UNIT = 30.0;

std::string location_text(int number) {
  return "location " + std::to_string(number);
}

std::string_view without_bom(std::string_view answers) {
  if (answers.starts_with(BYTE_ORDER_MARK)) answers.remove_prefix(BYTE_ORDER_MARK.size());
  return answers;
}

// The 1-based number of the first line where two files part, counting LF-ended lines.
int first_differing_line(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t at = 0;
  while (at < n && a[at] == b[at])
    ++at;
  return 1 + static_cast<int>(std::count(a.begin(), a.begin() + static_cast<long>(at), '\n'));
}

// The exact x the program keeps is a whole number of ten-thousandths (nearly: it is rounded to
// double), so its field shows zeros after the fourth decimal.
bool is_truncated(double x) {
  if (!std::isfinite(x)) return false;
  const double scaled = x * 10000.0;
  return std::fabs(scaled - std::nearbyint(scaled)) <= 1e-6 + 1e-12 * std::fabs(scaled);
}

// A y field shows fifteen significant digits of the y the program held, so the distance the
// program worked out from that y may differ from thirty times the y shown by up to a unit of the
// field's last digit (the field's last digit is not always the nearest one), times thirty, and is
// itself shown to fifteen digits. Any edit of a digit but the last few of the distance shows.
bool miles_follow_from(double miles, double y) {
  if (std::isnan(y)) return std::isnan(miles);
  if (!std::isfinite(miles)) return false;
  const auto last_digit = [](double v) {
    return v == 0.0 ? 0.0 : std::pow(10.0, std::floor(std::log10(std::fabs(v))) - 14.0);
  };
  const double expected = MILES_PER_UNIT * std::fabs(y);
  const double slack = (MILES_PER_UNIT * last_digit(y) + last_digit(expected)) * 1.05;
  return std::fabs(miles - expected) <= slack;
}

// Without the answers: is the file what the program writes for the x and y it shows? The first
// problem, or nothing.
std::string not_as_written(std::string_view file, const survey_map::coords_file& parsed) {
  std::vector<shown_location> shown;
  for (const survey_map::location& at : parsed.locations) {
    if (!is_truncated(at.x)) return location_text(at.number) + ": x is not cut to four decimals";
    shown.push_back({at.x, at.y, at.north_south.miles});
  }
  const laid_out_records laid = lay_out_records(shown);
  const std::vector<std::string> expected = record_lines(laid.file);
  const std::vector<std::string> lines = record_lines(file);
  std::string rebuilt;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const bool y_walk = i % RECORDS_PER_LOCATION == RECORDS_PER_LOCATION - 1;
    const std::size_t location = i / RECORDS_PER_LOCATION;
    const bool shown_walk_fits = y_walk && i < lines.size() && location < laid.y_walks.size() &&
                                 lines[i] == laid.y_walks[location] &&
                                 miles_follow_from(shown[location].y_miles, shown[location].y);
    rebuilt += (shown_walk_fits ? lines[i] : expected[i]) + "\r\n";
  }
  if (rebuilt == file) return {};
  const int line = first_differing_line(rebuilt, file);
  const auto index = static_cast<std::size_t>(line - 1);
  if (file.find("\r\n") == std::string_view::npos && file.find('\n') != std::string_view::npos)
    return "line " + std::to_string(line) + " ends in LF alone, where the program writes CR LF";
  const int record = static_cast<int>(index % RECORDS_PER_LOCATION);
  const int number = static_cast<int>(index / RECORDS_PER_LOCATION) + 1;
  std::string what = "is not as the program writes it";
  if (record == 3) what = "walks a distance that does not follow from x (30 miles a unit)";
  if (record == 4) what = "walks a distance that does not follow from y (30 miles a unit)";
  return "line " + std::to_string(line) + " (" + location_text(number) + ") " + what;
}

void mark_locations(judgement& j) {
  const std::array<std::string, 8>& right_y = right_y_records();
  for (const survey_map::location& at : j.parsed.locations) {
    location_mark mark;
    mark.number = at.number;
    mark.x = at.x;
    mark.y = at.y;
    mark.root = root_surveyed(at.x);
    if (mark.root >= 0) mark.expected_y_record = right_y[static_cast<std::size_t>(mark.root)];
    j.locations.push_back(mark);
  }
}

// The y record of each location, as the file shows it, decides "right": it is compared with what
// the root's right answers give, byte for byte.
void mark_right(judgement& j, std::string_view file) {
  const std::vector<std::string> lines = record_lines(file);
  for (location_mark& mark : j.locations) {
    const auto base = static_cast<std::size_t>(mark.number - 1) * RECORDS_PER_LOCATION;
    auto line = [&](std::size_t k) {
      return base + k < lines.size() ? lines[base + k] : std::string();
    };
    mark.x_record = line(1);
    mark.y_record = line(2);
    mark.right = mark.root >= 0 && mark.y_record == mark.expected_y_record;
    if (mark.right) ++j.right;
  }
}

std::string wrong_answer_problem(const judgement& j) {
  for (const location_mark& mark : j.locations) {
    if (mark.right) continue;
    if (mark.root < 0) return location_text(mark.number) + ": x surveys no root of f";
    return location_text(mark.number) + ": y is not the one the true neighbours of " +
           ROOTS[static_cast<std::size_t>(mark.root)].name + " give";
  }
  return {};
}

// Replays the answers: the program's own run, in this process, on the bytes the student kept.
std::string replayed_coords(std::string_view answers) {
  in_process_run replay{std::string(without_bom(answers))};
  replay.run();
  return replay.coords().value_or("");
}

}  // namespace

const char* verdict_name(verdict v) {
  switch (v) {
    case verdict::unreadable:
      return "unreadable";
    case verdict::edited:
      return "edited";
    case verdict::incomplete:
      return "incomplete";
    case verdict::wrong_answers:
      return "wrong answers";
    case verdict::right:
      return "right";
  }
  return "";
}

const char* authenticity_name(authenticity a) {
  switch (a) {
    case authenticity::yes:
      return "yes";
    case authenticity::no:
      return "no";
    case authenticity::unknown:
      return "unknown";
  }
  return "";
}

judgement judge(const hand_in& student) {
  judgement j;
  j.student = student.student;
  if (!student.coords) {
    j.first_problem = student.coords_problem.empty() ? "no coords.dat" : student.coords_problem;
    return j;
  }
  const std::string& file = *student.coords;
  const std::string replayed = student.answers ? replayed_coords(*student.answers) : std::string();
  if (student.answers) j.authentic = replayed == file ? authenticity::yes : authenticity::no;
  survey_map::coords_file parsed = survey_map::parse_coords(file);
  if (parsed.error) {
    j.first_problem =
        "coords.dat line " + std::to_string(parsed.error->line) + ": " + parsed.error->problem;
    return j;
  }
  j.parsed = std::move(parsed);
  j.complete = static_cast<int>(j.parsed.locations.size());
  mark_locations(j);
  mark_right(j, file);
  if (j.authentic == authenticity::no) {
    j.outcome = verdict::edited;
    j.first_problem = "coords.dat is not what the kept answers give (from line " +
                      std::to_string(first_differing_line(replayed, file)) + ")";
    return j;
  }
  if (j.authentic == authenticity::unknown) {
    const std::string problem = not_as_written(file, j.parsed);
    if (!problem.empty()) {
      j.outcome = verdict::edited;
      j.first_problem = "coords.dat " + problem;
      return j;
    }
  }
  if (j.complete < survey::NUMROOTS) {
    j.outcome = verdict::incomplete;
    j.first_problem = "only " + std::to_string(j.complete) + " of " +
                      std::to_string(survey::NUMROOTS) + " locations";
    return j;
  }
  if (j.right < survey::NUMROOTS) {
    j.outcome = verdict::wrong_answers;
    j.first_problem = wrong_answer_problem(j);
    return j;
  }
  j.outcome = verdict::right;
  return j;
}

}  // namespace survey_check
