// hand_ins.h — a class's hand-ins, from a folder of students' folders or a zip of the same (as a
// learning platform exports it): each student's name and the bytes of coords.dat and answers.txt,
// or why a file could not be had.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "textio/host/platform.h"

namespace survey_check {

// No coordinate file or kept answers comes near this; a larger one is not read.
inline constexpr std::size_t LARGEST_HAND_IN_FILE = 1 << 20;
// A class's archive larger than this is not read.
inline constexpr std::size_t LARGEST_ARCHIVE = std::size_t{512} << 20;

struct hand_in {
  std::string student;
  std::optional<std::string> coords;
  std::optional<std::string> answers;
  std::string coords_problem;   // why there are no coords when there are none
  std::string answers_problem;  // why answers.txt there was not read
};

using take_hand_in = std::function<void(hand_in&&)>;

// Hands each student's hand-in to take, one at a time, in the order of their folders' names, so
// that no more than one student's files are held at once. Returns why HANDINS could not be read
// at all (before any student is taken), or nothing.
std::string read_hand_ins(textio::platform& host, const std::string& path,
                          const take_hand_in& take);

// The student's name in a folder's name: a learning platform's
// "<name>_<number>_assignsubmission_file_" gives <name>; any other name is the name itself.
std::string student_of_folder(const std::string& folder);

// Whether the path names a zip archive (by its name).
bool is_zip_name(const std::string& path);

}  // namespace survey_check
