// report.cpp — the CSV table and the HTML pages. The pages stand alone: the pictures are inline
// SVG and the styles are in the page, so they open from disk with no network.
#include "check/report.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "check/roots.h"
#include "check/text_util.h"
#include "map/function_picture.h"
#include "map/map_picture.h"
#include "survey/identity.h"

namespace survey_check {

namespace {

// The cells below use the classes right, wrong and note, and td.n right-aligns the count cells.
constexpr char PAGE_STYLE[] =
    "body{font-family:sans-serif;margin:1.5em;color:#222}"
    "table{border-collapse:collapse;margin:1em 0}"
    "th,td{border:1px solid #bbb;padding:.25em .6em;text-align:left;vertical-align:top}"
    "th{background:#eee}td.n{text-align:right}"
    ".right{color:#17612a}.wrong{color:#a11}.note{color:#555}"
    "code{font-family:monospace;white-space:pre}"
    "figure{margin:1em 0}svg{max-width:100%;height:auto}";

// Only the title is escaped here. The body goes in as it is, so each caller escapes its own text.
std::string page(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
         html_text(title) + "</title>\n<style>" + PAGE_STYLE + "</style>\n</head>\n<body>\n" +
         body + "</body>\n</html>\n";
}

// The picture's SVG without its XML declaration, to sit inside the page.
std::string inline_svg(const std::string& svg) {
  // Everything before the first "<svg" is dropped. A string without one is returned unchanged.
  const std::size_t start = svg.find("<svg");
  return start == std::string::npos ? svg : svg.substr(start);
}

// The text is escaped but cls goes in raw, so callers pass only literal class names.
std::string cell(const std::string& text, const char* cls = nullptr) {
  return std::string("<td") + (cls != nullptr ? std::string(" class=\"") + cls + "\"" : "") + ">" +
         html_text(text) + "</td>";
}

std::string count_cell(int n) {
  return "<td class=\"n\">" + std::to_string(n) + "</td>";
}

// Takes what follows the first colon, with spaces trimmed at both ends: "y:   1.5 " gives "1.5",
// and a record with no colon is trimmed whole. When the value is all spaces, the first erase
// clears it; find_last_not_of then gives npos, and npos + 1 wraps to 0, so the second erase is
// harmless.
std::string field_value(const std::string& record) {
  const std::size_t colon = record.find(':');
  std::string value = colon == std::string::npos ? record : record.substr(colon + 1);
  value.erase(0, value.find_first_not_of(' '));
  value.erase(value.find_last_not_of(' ') + 1);
  return value;
}

// A location that surveys no root (-1) shows as "none".
std::string root_name(int root) {
  return root < 0 ? std::string("none") : std::string(ROOTS[static_cast<std::size_t>(root)].name);
}

// There are three cases: right; no root at all; or the right root with the wrong y.
std::string location_advice(const location_mark& mark) {
  if (mark.right) return "right: the root, and the y its true neighbours give";
  if (mark.root < 0)
    return "x is not a root of f: check the root you typed against the roots of f (and type a "
           "decimal point, never a comma)";
  // Reaching this line means root >= 0, so expected_y_record was filled in by mark_locations.
  return "the root is right, but y is not the one its true neighbours give (" +
         field_value(mark.expected_y_record) + "): check the neighbours you typed";
}

// The x and y columns show the records as the file has them, not the parsed numbers.
std::string location_table(const judgement& j) {
  std::string rows;
  for (const location_mark& mark : j.locations) {
    rows += "<tr>" + count_cell(mark.number) + cell(field_value(mark.x_record), "f") +
            cell(field_value(mark.y_record), "f") + cell(root_name(mark.root)) +
            cell(mark.right ? "right" : "wrong", mark.right ? "right" : "wrong") +
            cell(location_advice(mark), "note") + "</tr>\n";
  }
  return "<table>\n<tr><th>Location</th><th>x</th><th>y</th><th>Root of f</th><th>Mark</th>"
         "<th>What to look at</th></tr>\n" +
         rows + "</table>\n";
}

// The x of every readable location of the class, for the one picture of the class.
std::vector<double> class_xs(const std::vector<judgement>& judged) {
  // An unreadable hand-in has an empty parsed file, so it adds no x.
  std::vector<double> xs;
  for (const judgement& j : judged)
    for (const survey_map::location& at : j.parsed.locations)
      xs.push_back(at.x);
  return xs;
}

std::string verdict_summary(const std::vector<judgement>& judged) {
  std::string out = "<p>";
  // The order is fixed and zero counts are still listed. For example: "3 right, 1 wrong answers, 0
  // incomplete, 0 edited, 2 unreadable (6 hand-ins)."
  const verdict order[] = {verdict::right, verdict::wrong_answers, verdict::incomplete,
                           verdict::edited, verdict::unreadable};
  bool first = true;
  for (const verdict v : order) {
    const auto n = std::count_if(judged.begin(), judged.end(),
                                 [&](const judgement& j) { return j.outcome == v; });
    out += (first ? "" : ", ") + std::to_string(n) + " " + verdict_name(v);
    first = false;
  }
  return out + " (" + std::to_string(judged.size()) + " hand-ins).</p>\n";
}

}  // namespace

std::string report_csv(const std::vector<judgement>& judged) {
  std::string out = std::string(CSV_HEADER) + "\r\n";
  for (const judgement& j : judged) {
    // complete, right and authentic are digits or fixed words, so only student, verdict and
    // first_problem go through csv_field.
    out += csv_field(j.student) + "," + csv_field(verdict_name(j.outcome)) + "," +
           std::to_string(j.complete) + "," + std::to_string(j.right) + "," +
           authenticity_name(j.authentic) + "," + csv_field(j.first_problem) + "\r\n";
  }
  return out;
}

// A root of -1 lands in seen but is never asked about, since r starts at 0. The result is in
// ascending index order.
std::vector<int> roots_nobody_surveyed(const std::vector<judgement>& judged) {
  std::set<int> seen;
  for (const judgement& j : judged)
    for (const location_mark& mark : j.locations)
      seen.insert(mark.root);
  std::vector<int> missing;
  for (int r = 0; r < static_cast<int>(ROOTS.size()); ++r)
    if (seen.count(r) == 0) missing.push_back(r);
  return missing;
}

std::string class_page(const std::vector<judgement>& judged,
                       const std::vector<std::string>& feedback_files) {
  std::string body = "<h1>The class's surveys</h1>\n" + verdict_summary(judged);
  body +=
      "<table>\n<tr><th>Student</th><th>Verdict</th><th>Complete</th><th>Right</th>"
      "<th>Authentic</th><th>First problem</th></tr>\n";
  // feedback_files is read in step with judged, so it needs at least as many entries.
  for (std::size_t i = 0; i < judged.size(); ++i) {
    const judgement& j = judged[i];
    const char* cls = j.outcome == verdict::right ? "right" : "wrong";
    body += "<tr><td><a href=\"feedback/" + html_text(feedback_files[i]) + "\">" +
            html_text(j.student) + "</a></td>" + cell(verdict_name(j.outcome), cls) +
            count_cell(j.complete) + count_cell(j.right) + cell(authenticity_name(j.authentic)) +
            cell(j.first_problem, "note") + "</tr>\n";
  }
  body += "</table>\n";
  // The joined names are escaped once, when they go into the paragraph.
  const std::vector<int> missing = roots_nobody_surveyed(judged);
  std::string names;
  for (const int r : missing)
    names += (names.empty() ? "" : ", ") + root_name(r);
  body += "<h2>Roots of f</h2>\n<p>" +
          (missing.empty() ? std::string("Every root of f was surveyed by someone in the class.")
                           : "Nobody in the class surveyed " + html_text(names) + ".") +
          "</p>\n";
  body += "<figure>" + inline_svg(survey_map::class_function_picture(class_xs(judged), {}).svg) +
          "<figcaption>f with its roots, and every location of the class on it.</figcaption>"
          "</figure>\n";
  return page("The class's surveys", body);
}

// An unreadable hand-in has no locations, so its page shows only the verdict and the first
// problem, with no table and no map.
std::string feedback_page(const judgement& j) {
  std::string body = "<h1>Your survey, " + html_text(j.student) + "</h1>\n";
  // The denominator is always NUMROOTS, whatever number of locations the file holds.
  body += "<p>Verdict: <strong class=\"" +
          std::string(j.outcome == verdict::right ? "right" : "wrong") + "\">" +
          verdict_name(j.outcome) + "</strong>. " + std::to_string(j.complete) + " of " +
          std::to_string(survey::NUMROOTS) + " locations complete, " + std::to_string(j.right) +
          " right.</p>\n";
  if (!j.first_problem.empty())
    body += "<p>First thing to look at: " + html_text(j.first_problem) + ".</p>\n";
  if (!j.locations.empty()) {
    body += "<h2>Location by location</h2>\n" + location_table(j);
    body +=
        "<h2>Your map</h2>\n<figure>" + inline_svg(survey_map::draw_map(j.parsed)) + "</figure>\n";
  }
  return page("Your survey: " + j.student, body);
}

}  // namespace survey_check
