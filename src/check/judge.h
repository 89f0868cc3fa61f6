// judge.h — one hand-in judged: readable, authentic (replayed, or laid out again), and right,
// location by location.
#pragma once

#include <string>
#include <vector>

#include "check/hand_ins.h"
#include "map/coords_file.h"

namespace survey_check {

enum class verdict { unreadable, edited, incomplete, wrong_answers, right };
enum class authenticity { yes, no, unknown };

const char* verdict_name(verdict v);
const char* authenticity_name(authenticity a);

struct location_mark {
  int number = 0;
  double x = 0.0;
  double y = 0.0;
  int root = -1;  // the root of f it surveys (ROOTS), or -1
  bool right = false;
  std::string x_record;  // the records as the file shows them, for the feedback
  std::string y_record;
  std::string expected_y_record;  // what the root's right answers give, when it surveys one
};

struct judgement {
  std::string student;
  verdict outcome = verdict::unreadable;
  int complete = 0;
  int right = 0;
  authenticity authentic = authenticity::unknown;
  std::string first_problem;
  std::vector<location_mark> locations;
  survey_map::coords_file parsed;  // the locations, for the pictures (empty when unreadable)
};

judgement judge(const hand_in& student);

}  // namespace survey_check
