// hand_ins.cpp — the hand-ins gathered from a folder through the host, or from a zip in memory.
// Nothing is ever unpacked: an entry that climbs out of its folder or is a link is never read as
// a student's file, and nothing of a hand-in is written anywhere.
#include "check/hand_ins.h"

#include <algorithm>
#include <map>

#include "check/host_files.h"
#include "check/text_util.h"
#include "check/zip_reader.h"

namespace survey_check {

using textio::directory_entry;
using textio::failure;

namespace {

constexpr char COORDS_NAME[] = "coords.dat";
constexpr char ANSWERS_NAME[] = "answers.txt";
constexpr char PLATFORM_SUFFIX[] = "_assignsubmission_file";
// How deep below a student's folder the files are looked for (a student who zipped a folder).
constexpr int DEEPEST = 4;

// Both not-found failures read as "not found", and any failure not listed here reads as
// "unreadable".
std::string why(failure f) {
  switch (f) {
    case failure::file_not_found:
    case failure::path_not_found:
      return "not found";
    case failure::access_denied:
      return "access denied";
    case failure::sharing_violation:
      return "in use by another program";
    case failure::no_memory:
      return "out of memory";
    default:
      return "unreadable";
  }
}

std::string too_large(const char* name, std::size_t cap) {
  return std::string(name) + " is larger than " + std::to_string(cap) + " bytes";
}

// One file of a student as found: its bytes, or why there are none.
struct found_file {
  // Set whenever an entry of the sought name was met, even one that could not be read. A
  // default-constructed found_file ({}) means nothing was found, and find_in_folder stops
  // searching at the first result with this set.
  bool present = false;
  std::optional<std::string> bytes;
  std::string problem;
};

// Moves the bytes into coords or answers. A problem is recorded only when there are no bytes, so a
// file that was read leaves its problem field empty.
void take_file(found_file& into, hand_in& student, bool coords) {
  if (coords) {
    student.coords = std::move(into.bytes);
    if (!student.coords) student.coords_problem = into.problem;
  } else {
    student.answers = std::move(into.bytes);
    if (!student.answers) student.answers_problem = into.problem;
  }
}

// --- a folder of folders ---

found_file file_in_folder(textio::platform& host, const std::string& path, directory_entry kind,
                          const char* name) {
  found_file f;
  f.present = true;
  // A folder or link that bears the name still counts as present, so the search ends here and the
  // student is told why, rather than a file deeper down being taken.
  if (kind != directory_entry::file) {
    f.problem =
        std::string(name) +
        (kind == directory_entry::directory ? " is a folder" : " is not a plain file (a link?)");
    return f;
  }
  read_outcome read = read_whole_file(host, path, LARGEST_HAND_IN_FILE);
  // too_large is tested first: read_whole_file leaves bytes empty and error at none for an
  // oversized file.
  if (read.too_large)
    f.problem = too_large(name, LARGEST_HAND_IN_FILE);
  else if (read.error != failure::none)
    f.problem = std::string(name) + ": " + why(read.error);
  else
    f.bytes = std::move(read.bytes);
  return f;
}

// The named file in the folder, or else in the first folder below that has it.
found_file find_in_folder(textio::platform& host, const std::string& folder, const char* name,
                          int depth) {
  // A folder that cannot be listed yields no entries, so it counts as not having the file. Entries
  // come sorted by name and match ignoring case, so among "COORDS.DAT" and "coords.dat" the first
  // in byte order wins.
  const listing_outcome listed = list_directory(host, folder);
  for (const listed_entry& e : listed.entries)
    if (same_ignoring_case(e.name, name))
      return file_in_folder(host, join(host, folder, e.name), e.kind, name);
  // Depth 0 is the student's own folder, so files up to DEEPEST folders below it are found. The
  // search is depth-first in name order: a deep match under "a" beats a shallow one under "b".
  if (depth == DEEPEST) return {};
  for (const listed_entry& e : listed.entries) {
    // Only real directories are descended; an entry of any other kind (a link) is never followed.
    if (e.kind != directory_entry::directory) continue;
    found_file below = find_in_folder(host, join(host, folder, e.name), name, depth + 1);
    if (below.present) return below;
  }
  return {};
}

hand_in student_from_folder(textio::platform& host, const std::string& folder,
                            const std::string& name) {
  hand_in student;
  student.student = student_of_folder(name);
  found_file coords = find_in_folder(host, folder, COORDS_NAME, 0);
  // A missing answers.txt, unlike a missing coords.dat, leaves both answers and answers_problem
  // empty.
  if (!coords.present) coords.problem = "no coords.dat";
  take_file(coords, student, true);
  found_file answers = find_in_folder(host, folder, ANSWERS_NAME, 0);
  if (answers.present) take_file(answers, student, false);
  return student;
}

std::string from_folder(textio::platform& host, const std::string& path, const take_hand_in& take) {
  // list_directory sorts by name, so take sees students in the order of their folders' names.
  const listing_outcome listed = list_directory(host, path);
  // A folder that cannot be listed is reported before any student is taken.
  if (listed.error != failure::none) return "cannot read " + path + ": " + why(listed.error);
  for (const listed_entry& e : listed.entries) {
    // Hidden entries are skipped, whether folders or files.
    if (e.name.starts_with(".")) continue;
    if (e.kind == directory_entry::directory) {
      take(student_from_folder(host, join(host, path, e.name), e.name));
      continue;
    }
    // Anything else at the students' level becomes a hand-in of its own, carrying only a
    // coords_problem, so it shows up in the results instead of vanishing.
    hand_in stray;
    stray.student = student_of_folder(valid_utf8(e.name));
    stray.coords_problem = e.kind == directory_entry::file
                               ? "a file where a student's folder was expected"
                               : "not a folder (a link?)";
    take(std::move(stray));
  }
  return {};
}

// --- a zip ---

// The entry's path as folders and a name; empty when it climbs out ("..", a rooted path, a drive).
std::vector<std::string> safe_parts(const std::string& name) {
  std::vector<std::string> parts;
  std::string part;
  // A leading slash or backslash, or a colon as second character (a drive such as "C:"), rejects
  // the entry outright.
  const bool rooted = !name.empty() && (name[0] == '/' || name[0] == '\\');
  if (rooted || (name.size() > 1 && name[1] == ':')) return {};
  // The appended "/" flushes the last part. Empty and "." parts are dropped, so
  // "a\\./b//coords.dat" gives [a, b, coords.dat], while any ".." part rejects the whole entry,
  // even in "a/../a/x".
  for (const char c : name + "/") {
    if (c != '/' && c != '\\') {
      part += c;
      continue;
    }
    if (part == "..") return {};
    if (!part.empty() && part != ".") parts.push_back(part);
    part.clear();
  }
  return parts;
}

struct zip_student {
  hand_in student;
  // Keyed by COORDS_NAME or ANSWERS_NAME; only the shallowest match is kept, and among equal
  // depths the first in archive order.
  std::map<std::string, std::pair<std::size_t, const zip_entry*>> files;  // name -> depth, entry
};

found_file file_in_zip(std::string_view archive, const zip_entry& entry, const char* name) {
  found_file f;
  f.present = true;
  // A link entry is reported by name and its bytes are never read.
  if (entry.is_link) {
    f.problem = std::string(name) + " is not a plain file (a link?)";
    return f;
  }
  entry_bytes read = read_zip_entry(archive, entry, LARGEST_HAND_IN_FILE);
  if (read.too_large)
    f.problem = too_large(name, LARGEST_HAND_IN_FILE);
  else if (!read.problem.empty())
    f.problem = std::string(name) + ": " + read.problem;
  else
    f.bytes = std::move(read.bytes);
  return f;
}

// The one folder every file sits in, when it is a folder of students' folders rather than a
// student's own (no file right in it, nor in a folder right below it); the folders' own entries,
// which many zip tools add, say nothing either way.
std::size_t shared_top(const std::vector<std::vector<std::string>>& paths,
                       const std::vector<const zip_entry*>& entries) {
  const std::string* top = nullptr;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    // Directory entries are skipped, so the top folder's own entry and its students' folder
    // entries never decide the result.
    if (entries[i]->is_directory) continue;
    if (top == nullptr) top = &paths[i][0];
    // Every file must have at least three parts (top, a folder, a name) under one shared top.
    // "class/alice/coords.dat" keeps top 1, while "class/readme.txt" or a second top folder gives
    // 0. An archive with no files also gives 0.
    if (paths[i].size() < 3 || paths[i][0] != *top) return 0;
  }
  return top != nullptr ? 1 : 0;
}

// What other systems leave in an archive beside the files: a Mac's resource forks.
bool is_system_litter(const std::vector<std::string>& parts) {
  return !parts.empty() && parts[0] == "__MACOSX";
}

std::string from_zip(const std::string& archive, const std::string& path,
                     const take_hand_in& take) {
  const zip_archive zip = read_zip_directory(archive);
  if (!zip.problem.empty()) return "cannot read " + path + ": " + zip.problem;
  std::vector<std::vector<std::string>> paths;
  std::vector<const zip_entry*> kept;
  for (const zip_entry& e : zip.entries) {
    std::vector<std::string> parts = safe_parts(e.name);
    if (parts.empty() || is_system_litter(parts)) continue;
    // Bit 11 of the zip general-purpose flags marks UTF-8 names; names without it are decoded as
    // code page 437.
    const bool utf8 = (e.flags & 0x800) != 0;
    for (std::string& p : parts)
      p = utf8 ? valid_utf8(p) : from_cp437(p);
    // paths and kept stay parallel: index i in each describes the same entry. The pointers into
    // zip.entries stay valid until this function returns.
    paths.push_back(std::move(parts));
    kept.push_back(&e);
  }
  const std::size_t skip = shared_top(paths, kept);
  // A sorted map: all entries are gathered first, then students are taken in the order of their
  // folders' names.
  std::map<std::string, zip_student> students;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const std::vector<std::string>& parts = paths[i];
    // Entries no deeper than the skipped top, such as the top folder's own entry, belong to no
    // student.
    if (parts.size() <= skip) continue;
    const std::string& folder = parts[skip];
    // A file right at the students' level, e.g. "notes.txt" beside the students' folders, becomes
    // a stray unless it is hidden.
    const bool loose = parts.size() == skip + 1 && !kept[i]->is_directory;
    if (loose) {
      if (folder.starts_with(".")) continue;
      zip_student& s = students[folder];
      s.student.student = student_of_folder(folder);
      s.student.coords_problem = "a file where a student's folder was expected";
      continue;
    }
    zip_student& s = students[folder];
    s.student.student = student_of_folder(folder);
    // A directory entry or a folder's own entry only registers the student, so an empty folder
    // still yields a hand-in with "no coords.dat".
    if (kept[i]->is_directory || parts.size() == skip + 1) continue;
    const std::string& file = parts.back();
    // The number of folders between the student's folder and the file: with skip 1,
    // "class/alice/sub/coords.dat" has 4 parts, giving 4 - 1 - 2 = 1. This is the same reach as
    // DEEPEST gives the folder search.
    const std::size_t depth = parts.size() - skip - 2;
    if (depth > DEEPEST) continue;
    for (const char* name : {COORDS_NAME, ANSWERS_NAME}) {
      if (!same_ignoring_case(file, name)) continue;
      auto at = s.files.find(name);
      if (at == s.files.end() || depth < at->second.first) s.files[name] = {depth, kept[i]};
    }
  }
  for (auto& [folder, s] : students) {
    // A stray file stays a stray only when no files were found under a folder of the same name.
    // Otherwise the mark is dropped and the name is handled as a student's folder.
    if (!s.student.coords_problem.empty() && s.files.empty()) {
      take(std::move(s.student));
      continue;
    }
    s.student.coords_problem.clear();
    found_file coords;
    if (auto at = s.files.find(COORDS_NAME); at != s.files.end())
      coords = file_in_zip(archive, *at->second.second, COORDS_NAME);
    else
      coords.problem = "no coords.dat";
    take_file(coords, s.student, true);
    if (auto at = s.files.find(ANSWERS_NAME); at != s.files.end()) {
      found_file answers = file_in_zip(archive, *at->second.second, ANSWERS_NAME);
      take_file(answers, s.student, false);
    }
    take(std::move(s.student));
  }
  return {};
}

}  // namespace

bool is_zip_name(const std::string& path) {
  // Only the name is judged, ignoring case, so "class.ZIP" is read as an archive.
  return path.size() >= 4 && same_ignoring_case(path.substr(path.size() - 4), ".zip");
}

std::string student_of_folder(const std::string& folder) {
  std::string name = folder;
  const std::size_t suffix = name.rfind(PLATFORM_SUFFIX);
  if (suffix == std::string::npos) return name;
  // sizeof includes the terminating NUL, hence the minus one. Only "" or "_" may follow the
  // suffix.
  const std::string after = name.substr(suffix + sizeof PLATFORM_SUFFIX - 1);
  if (!after.empty() && after != "_") return name;
  // For "Ann Lee_12345_assignsubmission_file_", suffix sits at the '_' after "12345". The search
  // from suffix-1 then finds the '_' before "12345", which is all digits, so "Ann Lee" is
  // returned.
  const std::size_t number_start = name.rfind('_', suffix == 0 ? 0 : suffix - 1);
  if (number_start == std::string::npos || number_start + 1 == suffix) return name;
  const bool digits = std::all_of(name.begin() + static_cast<long>(number_start) + 1,
                                  name.begin() + static_cast<long>(suffix),
                                  [](char c) { return c >= '0' && c <= '9'; });
  // An empty name part (the digits start the folder's name) keeps the whole folder name.
  if (!digits || number_start == 0) return name;
  return name.substr(0, number_start);
}

std::string read_hand_ins(textio::platform& host, const std::string& path,
                          const take_hand_in& take) {
  if (!is_zip_name(path)) return from_folder(host, path, take);
  // The whole archive is held in memory, up to LARGEST_ARCHIVE bytes, and any failure is returned
  // before a student is taken.
  read_outcome archive = read_whole_file(host, path, LARGEST_ARCHIVE);
  if (archive.too_large)
    return "cannot read " + path + ": larger than " + std::to_string(LARGEST_ARCHIVE) + " bytes";
  if (archive.error != failure::none) return "cannot read " + path + ": " + why(archive.error);
  return from_zip(archive.bytes, path, take);
}

}  // namespace survey_check
