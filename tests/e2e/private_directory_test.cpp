// End-to-end runs of build/survey with TMPDIR unset, as on a machine a class shares: each user's
// coordinate file lives in a private directory below /tmp that the run makes, and a name another
// user took first in that place is refused. Every run has a /tmp of its own (a directory of the
// test bind-mounted in a mount namespace of the run's own), so the machine's /tmp is never met.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "harness.h"
#include "support/survey_texts.h"

namespace e2e {
namespace {

using test_texts::pause_texts;
using test_texts::seven_location_answers;
const std::string first_prompt = "Does this root";

// Accounts of a class: numbers no system account uses, with no entry in the user database.
constexpr uid_t students[] = {61001, 61002, 61003};
constexpr uid_t squatter = 61009;

std::string private_directory(const std::string& tmp_root, uid_t user) {
  return tmp_root + "/survey-" + std::to_string(user);
}

// A /tmp as the machine's: sticky and writable by all.
std::unique_ptr<private_dir> shared_tmp() {
  auto tmp = std::make_unique<private_dir>();
  chmod(tmp->path().c_str(), 01777);
  return tmp;
}

run_options as_student(uid_t user, const std::string& tmp_root) {
  return {.input = seven_location_answers,
          .unset_env = {"TMPDIR"},
          .cwd = "/",
          .user = user,
          .tmp_root = tmp_root};
}

// The student's own complete file, in a directory only that student may use.
void expect_own_complete_file(const std::string& tmp_root, uid_t user) {
  const std::string directory = private_directory(tmp_root, user);
  struct stat sb;
  ASSERT_EQ(lstat(directory.c_str(), &sb), 0) << directory;
  EXPECT_TRUE(S_ISDIR(sb.st_mode));
  EXPECT_EQ(sb.st_mode & 07777, 0700u);
  EXPECT_EQ(sb.st_uid, user);
  const std::string file = directory + "/coords.dat";
  ASSERT_EQ(lstat(file.c_str(), &sb), 0) << file;
  EXPECT_EQ(sb.st_uid, user);
  EXPECT_EQ(read_file(file), golden_file("seven_locations.coords"));
}

TEST(PrivateDirectory, StudentsRunningInTurnEachGetTheirOwnFile) {
  if (const std::string why = why_no_private_tmp(); !why.empty()) GTEST_SKIP() << why;
  const auto tmp = shared_tmp();
  for (int round = 0; round < 2; ++round) {
    for (const uid_t user : students) {
      SCOPED_TRACE("round " + std::to_string(round) + ", user " + std::to_string(user));
      const run_result r = run_survey(tmp->path(), as_student(user, tmp->path()));
      EXPECT_EQ(r.exit_status, 0) << r.output;
      expect_own_complete_file(tmp->path(), user);
    }
  }
  // Nothing of the program's lies in the shared directory itself.
  EXPECT_FALSE(std::filesystem::exists(tmp->path() + "/coords.dat"));
}

TEST(PrivateDirectory, StudentsRunningAtOnceEachGetTheirOwnFile) {
  if (const std::string why = why_no_private_tmp(); !why.empty()) GTEST_SKIP() << why;
  const auto tmp = shared_tmp();
  std::vector<std::unique_ptr<live_run>> runs;
  for (const uid_t user : students) {
    run_options o = as_student(user, tmp->path());
    o.input.clear();
    runs.push_back(std::make_unique<live_run>(tmp->path(), o));
  }
  // Every run has opened its file before it asks its first question: from here on all three
  // hold their files at once.
  for (auto& run : runs)
    ASSERT_TRUE(run->wait_for(first_prompt)) << run->output();
  for (auto& run : runs)
    run->send(seven_location_answers);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE("user " + std::to_string(students[i]));
    const run_result r = runs[i]->finish();
    EXPECT_EQ(r.exit_status, 0) << r.output;
    expect_own_complete_file(tmp->path(), students[i]);
  }
}

// What is at a name, told apart as far as the run could change it: its kind, mode, owner, the
// target of a link and the names in a directory.
std::string state_of(const std::string& path) {
  struct stat sb;
  if (lstat(path.c_str(), &sb) != 0) return "nothing";
  std::string state = "mode " + std::to_string(sb.st_mode) + " owner " + std::to_string(sb.st_uid);
  if (S_ISLNK(sb.st_mode)) state += " link to " + std::filesystem::read_symlink(path).string();
  if (S_ISREG(sb.st_mode)) state += " holding " + read_file(path);
  if (S_ISDIR(sb.st_mode)) {
    state += " with";
    for (const auto& entry : std::filesystem::directory_iterator(path))
      state += " " + entry.path().filename().string();
  }
  return state;
}

bool owned_directory(const std::string& path, uid_t owner, mode_t mode) {
  return mkdir(path.c_str(), 0700) == 0 && chown(path.c_str(), owner, owner) == 0 &&
         chmod(path.c_str(), mode) == 0;
}

// Runs a command of the machine's, as given; true when it succeeds.
bool command_succeeds(const std::vector<std::string>& args) {
  const run_result r = run_survey(
      "/", {.args = {args.begin() + 1, args.end()}, .cwd = "/", .program = args.front()});
  return r.exit_status == 0;
}

struct squat_case {
  const char* what;
  uid_t user;  // whose run meets the squat (0: root's own)
  // Takes the user's name in tmp_root first; "" when done, else why this machine cannot.
  std::function<std::string(const std::string& tmp_root, const std::string& name)> squat;
};

const squat_case squat_cases[] = {
    {"another user's file at the name", students[0],
     [](const std::string&, const std::string& name) {
       write_file(name, "squatted");
       return chown(name.c_str(), squatter, squatter) == 0 ? "" : std::strerror(errno);
     }},
    {"a link to a directory of the user's own", students[0],
     [](const std::string& tmp_root, const std::string& name) {
       const std::string real = tmp_root + "/real";
       return owned_directory(real, students[0], 0700) && symlink(real.c_str(), name.c_str()) == 0
                  ? ""
                  : std::strerror(errno);
     }},
    {"another user's directory, open to all but for writing", students[0],
     [](const std::string&, const std::string& name) {
       return owned_directory(name, squatter, 0755) ? "" : std::strerror(errno);
     }},
    // Root may write anywhere: only the owner tells this directory from its own.
    {"another user's directory at root's name", 0,
     [](const std::string&, const std::string& name) {
       return owned_directory(name, squatter, 0755) ? "" : std::strerror(errno);
     }},
    {"a directory of the user's own that all may write", students[0],
     [](const std::string&, const std::string& name) {
       return owned_directory(name, students[0], 0777) ? "" : std::strerror(errno);
     }},
    {"a directory of the user's own that its group may write", students[0],
     [](const std::string&, const std::string& name) {
       return owned_directory(name, students[0], 0770) ? "" : std::strerror(errno);
     }},
    {"a directory of the user's own whose ACL lets another user write", students[0],
     [](const std::string&, const std::string& name) -> std::string {
       if (!owned_directory(name, students[0], 0700)) return std::strerror(errno);
       if (!command_succeeds(
               {"/usr/bin/setfacl", "-m", "u:" + std::to_string(squatter) + ":rwx", name}))
         return "no ACLs here (setfacl missing or refused)";
       return "";
     }},
};

TEST(PrivateDirectory, ANameTakenFirstIsRefused) {
  if (const std::string why = why_no_private_tmp(); !why.empty()) GTEST_SKIP() << why;
  std::string left_out;
  for (const squat_case& c : squat_cases) {
    SCOPED_TRACE(c.what);
    const auto tmp = shared_tmp();
    const std::string name = private_directory(tmp->path(), c.user);
    if (const std::string why = c.squat(tmp->path(), name); !why.empty()) {
      left_out += std::string(left_out.empty() ? "" : "; ") + c.what + ": " + why;
      continue;
    }
    const std::string before = state_of(name);
    const std::string real_before = state_of(tmp->path() + "/real");
    const run_result r = run_survey(tmp->path(), as_student(c.user, tmp->path()));
    EXPECT_EQ(r.exit_status, 4);
    EXPECT_EQ(r.output.find(first_prompt), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("error # 137"), std::string::npos) << r.output;
    EXPECT_TRUE(r.output.ends_with(pause_texts));
    EXPECT_EQ(state_of(name), before);
    EXPECT_EQ(state_of(tmp->path() + "/real"), real_before);
    EXPECT_FALSE(std::filesystem::exists(tmp->path() + "/coords.dat"));
  }
  if (!left_out.empty()) GTEST_SKIP() << left_out;
}

}  // namespace
}  // namespace e2e
