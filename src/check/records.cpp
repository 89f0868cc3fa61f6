// records.cpp — the program's records laid out by the program's own statements, in a run of this
// process on an in-memory host.
#include "check/records.h"

#include <cmath>

#include "check/in_process_run.h"
#include "survey/driver.h"
#include "survey/identity.h"
#include "survey/statements.h"
#include "textio/run/statement_entry.h"

namespace survey_check {

namespace {

constexpr std::int32_t LAYOUT_UNIT = 99;
constexpr char LAYOUT_WALKS[] = "c:\\temp\\walks.dat";

// The run's main procedure takes no arguments: it lays out what this names, one run at a time.
const std::vector<shown_location>* layout_plan = nullptr;

// The North-South walk of a distance as the file shows it, to see whether that distance is laid
// out as the program lays out any distance: the direction as the program picks it for y.
void WRITEWALK(const shown_location& at) {
  const bool south = !(at.y >= 0.0);
  survey::WRITE(LAYOUT_UNIT, SURVEY_HERE)
      .text("Go ")
      .real(at.y_miles)
      .text(south ? " miles South" : " miles North")
      .end();
}

void LAYOUT() {
  const std::vector<shown_location>& plan = *layout_plan;
  double YVALUES[survey::NUMROOTS] = {};
  survey::LAYOUTOPEN();
  for (std::size_t i = 0; i < plan.size(); ++i) {
    YVALUES[i] = plan[i].y;
    survey::LAYOUTLOCATION(static_cast<std::int32_t>(i + 1), plan[i].x, YVALUES);
  }
  survey::LAYOUTCLOSE();
  textio::record_statement_position(SURVEY_HERE);
  textio::check_status(textio::open_unit(LAYOUT_UNIT, LAYOUT_WALKS, "REPLACE"));
  for (const shown_location& at : plan)
    WRITEWALK(at);
  textio::record_statement_position(SURVEY_HERE);
  textio::check_status(textio::close_unit(LAYOUT_UNIT));
  textio::check_status(textio::stop_run());
  textio::exit_run(0);
}

}  // namespace

std::vector<std::string> record_lines(std::string_view file) {
  std::vector<std::string> lines;
  while (!file.empty()) {
    const std::size_t end = file.find('\n');
    std::string_view line = file.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    file.remove_prefix(end == std::string_view::npos ? file.size() : end + 1);
  }
  return lines;
}

laid_out_records lay_out_records(const std::vector<shown_location>& locations) {
  laid_out_records out;
  if (locations.size() > static_cast<std::size_t>(survey::NUMROOTS)) return out;
  in_process_run layout;
  layout_plan = &locations;
  layout.run(nullptr, LAYOUT);
  layout_plan = nullptr;
  out.file = layout.coords().value_or("");
  const auto walks = layout.host.files.find(std::string(in_memory_tmpdir) + "/walks.dat");
  if (walks != layout.host.files.end()) out.y_walks = record_lines(walks->second.data);
  return out;
}

}  // namespace survey_check
