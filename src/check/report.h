// report.h — what survey-check writes: the class's CSV table, the class page with the picture of
// where the class's locations fall on f, and each student's feedback page with their map.
#pragma once

#include <string>
#include <vector>

#include "check/judge.h"

namespace survey_check {

inline constexpr char CSV_HEADER[] = "student,verdict,complete,right,authentic,first_problem";

// One row per student, in the order given; CR LF after every row.
std::string report_csv(const std::vector<judgement>& judged);

// The roots of f that no location of the class surveys, as indices into ROOTS.
std::vector<int> roots_nobody_surveyed(const std::vector<judgement>& judged);

// feedback_files[i] is the file name (in feedback/) of judged[i]'s page.
std::string class_page(const std::vector<judgement>& judged,
                       const std::vector<std::string>& feedback_files);

std::string feedback_page(const judgement& student);

}  // namespace survey_check
