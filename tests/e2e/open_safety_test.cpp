// End-to-end runs of build/survey where the coordinate file's name is a trap or the run is asked
// what it is: what survives the delete (a FIFO, a socket, another user's file or a file with a
// second name in a shared sticky directory), a process out of descriptors, and "--help" /
// "--version".
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "harness.h"
#include "support/survey_texts.h"

namespace e2e {
namespace {

using test_texts::pause_texts;
using test_texts::seven_locations;
const std::string first_prompt = "Does this root";

// Leaves a listening-free socket bound at path, as a program of another user could.
bool make_socket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return bound;
}

std::string type_of(const std::string& path) {
  struct stat sb;
  if (lstat(path.c_str(), &sb) != 0) return "gone";
  if (S_ISFIFO(sb.st_mode)) return "fifo";
  if (S_ISSOCK(sb.st_mode)) return "socket";
  if (S_ISCHR(sb.st_mode)) return "character device";
  if (S_ISREG(sb.st_mode)) return "file: " + read_file(path);
  return "other";
}

struct planted_case {
  const char* what;
  mode_t place_mode;  // of the directory that holds the name, owned by root and nobody's group
  // An access ACL the directory is given on top of its mode, as setfacl -m takes it ("": none);
  // the case is left out where the file system has no ACLs.
  bool as_nobody;  // the run is an unprivileged user's; the trap is the test's (root's)
  // Puts the trap at the path; false when this machine cannot.
  std::function<bool(const std::string& path)> plant;
  bool refused;  // the run ends before the first prompt with 137 and leaves the trap as it was
  int unlink_error = 0;  // every delete of the run fails with this error (0: deletes work)
  std::string acl = "";
};

// Another user's file, writable by all.
bool plant_theirs(const std::string& path) {
  write_file(path, "theirs");
  return chmod(path.c_str(), 0666) == 0;
}

// A file of the run's own user beside the directory, with a second name at path: what a racer
// links in after the delete (the delete is made to fail, so the link is surely there).
bool plant_link_to_own_file(const std::string& path) {
  const std::string own = std::filesystem::path(path).parent_path().parent_path() / "own.txt";
  write_file(own, "mine");
  return chmod(own.c_str(), 0666) == 0 && link(own.c_str(), path.c_str()) == 0;
}

const planted_case planted_cases[] = {
    {"another user's FIFO in a sticky directory", 01777, true,
     [](const std::string& path) {
       return mkfifo(path.c_str(), 0666) == 0 && chmod(path.c_str(), 0666) == 0;
     },
     true},
    {"another user's regular file in a sticky directory", 01777, true, plant_theirs, true},
    {"another user's character device in a sticky directory", 01777, true,
     [](const std::string& path) {
       return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 &&
              chmod(path.c_str(), 0666) == 0;
     },
     true},
    {"a socket the run cannot remove, in its own directory", 0755, false,
     [](const std::string& path) { return make_socket(path); }, true},
    // A sticky directory its group may write is shared among the group's members.
    {"another member's regular file in a sticky directory of the group (1770)", 01770, true,
     plant_theirs, true},
    {"another member's regular file in a sticky setgid directory of the group (3775)", 03775, true,
     plant_theirs, true},
    // The descriptor is the run's user's own, but writing through a second name would reach a
    // file anywhere on the file system.
    {"the run's own file linked in a sticky directory, the delete failing", 01777, false,
     plant_link_to_own_file, true, EPERM},
    {"the run's own file linked in a sticky group directory, the delete failing", 01770, false,
     plant_link_to_own_file, true, EPERM},
    // The rule is about shared sticky directories only: elsewhere a file the run may write but
    // not delete is taken and cut off, as before.
    {"another user's regular file in a directory the run cannot write", 0755, true, plant_theirs,
     false},
    {"the run's own file linked in its own directory, the delete failing", 0755, false,
     plant_link_to_own_file, false, EPERM},
    // Without the sticky bit, a directory others may write is as shared: the run may remove what
    // they plant, but they may plant it again between the delete and the open (the delete made
    // to fail stands for that).
    {"another user's regular file in a directory all may write (0777), planted again", 0777, true,
     plant_theirs, true, EPERM},
    {"another member's regular file in a directory its group may write (0775), planted again", 0775,
     true, plant_theirs, true, EPERM},
    {"the run's own file linked in a directory all may write, the delete failing", 0777, false,
     plant_link_to_own_file, true, EPERM},
    // An ACL lets others write as the mode does, as far as its mask lets the entry through; the
    // group bits of a directory with an ACL are that mask.
    {"another user's regular file where an ACL lets a third user write", 0755, true, plant_theirs,
     true, 0, "u:61009:rwx"},
    {"another user's regular file where an ACL lets a group write", 0755, true, plant_theirs, true,
     0, "g:61009:rwx"},
    {"the run's own file linked where an ACL lets a third user write, the delete failing", 0755,
     false, plant_link_to_own_file, true, EPERM, "u:61009:rwx"},
    {"another user's regular file where the ACL's mask holds back a third user's write", 0755, true,
     plant_theirs, false, 0, "u:61009:rwx,m:r-x"},
    {"another user's regular file where the ACL lets only the run's own user write", 0755, true,
     plant_theirs, false, 0, "u:65534:rwx"},
};

// Gives the directory an access ACL with setfacl; "" when done, else why this machine cannot.
std::string give_acl(const std::string& directory, const std::string& entries) {
  const run_result r = run_survey(
      "/", {.args = {"-m", entries, directory}, .cwd = "/", .program = "/usr/bin/setfacl"});
  if (r.exit_status == 0) return "";
  return "no ACLs here (setfacl -m " + entries + ": " + (r.errors.empty() ? "missing" : r.errors) +
         ")";
}

// The run takes no more stack on the way to a refusal than on the way through the whole survey
// (the sanitizer build's guard zones need more).
std::vector<resource_limit> stack_of_a_plain_c_program() {
#if defined(__SANITIZE_ADDRESS__)
  return {};
#else
  return {{RLIMIT_STACK, 16 * 1024}};
#endif
}

TEST(OpenSafety, WhatSurvivesTheDeleteIsWrittenOnlyWhenSafe) {
  // A case that needs another user is left out where there is none; the others still run.
  std::string left_out;
  for (const planted_case& c : planted_cases) {
    SCOPED_TRACE(c.what);
    private_dir dir;
    if (c.as_nobody) {
      if (const std::string why = why_nobody_cannot_run_in(dir.path()); !why.empty()) {
        left_out += std::string(left_out.empty() ? "" : "; ") + c.what + ": " + why;
        continue;
      }
    }
    const std::string place = dir.file("place");
    ASSERT_EQ(mkdir(place.c_str(), 0755), 0);
    if (c.as_nobody) {
      ASSERT_EQ(chown(place.c_str(), 0, 65534), 0) << std::strerror(errno);
    }
    ASSERT_EQ(chmod(place.c_str(), c.place_mode), 0);
    if (!c.acl.empty()) {
      if (const std::string why = give_acl(place, c.acl); !why.empty()) {
        left_out += std::string(left_out.empty() ? "" : "; ") + c.what + ": " + why;
        continue;
      }
    }
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    const std::string path = place + "/coords.dat";
    ASSERT_TRUE(c.plant(path)) << std::strerror(errno);
    const std::string before = type_of(path);

    const run_result r = run_survey(place, {.input = seven_locations,
                                            .cwd = "/",
                                            .as_nobody = c.as_nobody,
                                            .limits = stack_of_a_plain_c_program(),
                                            .unlink_error = c.unlink_error});
    if (c.refused) {
      EXPECT_EQ(r.exit_status, 4);
      EXPECT_EQ(r.output.find(first_prompt), std::string::npos) << r.output;
      EXPECT_NE(r.output.find("error # 137"), std::string::npos) << r.output;
      EXPECT_TRUE(r.output.ends_with(pause_texts));
      EXPECT_EQ(type_of(path), before);
    } else {
      EXPECT_EQ(r.exit_status, 0) << r.output;
      EXPECT_TRUE(read_file(path).starts_with("Location            1:\r\n")) << read_file(path);
    }
  }
  if (!left_out.empty()) GTEST_SKIP() << left_out;
}

TEST(OpenSafety, NoDescriptorLeftGivesTheHandlesReport) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer build loads shared libraries, which needs more descriptors than "
                  "the three standard ones this case leaves";
#else
  private_dir dir;
  write_file(dir.file("coords.dat"), "old contents");
  const run_result r =
      run_survey(dir.path(), {.input = seven_locations, .limits = {{RLIMIT_NOFILE, 3}}});
  EXPECT_EQ(r.exit_status, 4);
  EXPECT_EQ(r.output.find(first_prompt), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("error # 142"), std::string::npos) << r.output;
#endif
}

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(OpenSafety, HelpAndVersionAnswerWithoutTouchingAnyFile) {
  const std::string version = std::string("survey ") + SURVEY_VERSION + "\n";
  struct row {
    std::vector<std::string> args;
    std::string expected;
    bool whole;  // the output is exactly the expected text, not only its start
  };
  const row rows[] = {
      {{"--help"}, "Usage: survey [--help | --version]\n", false},
      {{"--version"}, version, true},
      {{"ignored", "--version", "--help"}, version, true},
  };
  for (const row& w : rows) {
    SCOPED_TRACE(w.args.front());
    private_dir dir;
    write_file(dir.file("coords.dat"), "last results");
    const run_result r = run_survey(dir.path(), {.input = seven_locations, .args = w.args});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_TRUE(r.output.starts_with(w.expected)) << r.output;
    if (w.whole) {
      EXPECT_EQ(r.output, w.expected);
    }
    EXPECT_EQ(r.output.find(first_prompt), std::string::npos);
    EXPECT_EQ(r.output.find("Press Enter"), std::string::npos);
    EXPECT_EQ(read_file(dir.file("coords.dat")), "last results");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"coords.dat"});
  }
}

TEST(OpenSafety, HelpThatCannotBeWrittenIsAFailure) {
  private_dir dir;
  const run_result r = run_survey(dir.path(), {.args = {"--help"}, .close_stdout = true});
  EXPECT_EQ(r.exit_status, 4);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace e2e
