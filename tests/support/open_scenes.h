// open_scenes.h — what a run may find where its coordinate file goes, and what it must leave
// there: links, another user's link in a sticky directory, a lock held by another process,
// missing or blocked directories, and an interrupt between the open and the close. One table,
// run twice: by the run frame's open in-process on the POSIX host (tests/unit/run_frame_host_test)
// and by the whole program as a process (tests/e2e/frame_test). POSIX hosts only.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <span>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace host_fixtures {

inline std::optional<std::string> contents_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

inline void put_file(const std::string& path, const std::string& data, mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary) << data;
  chmod(path.c_str(), mode);
}

inline bool is_regular_file(const std::string& path) {
  struct stat sb;
  return lstat(path.c_str(), &sb) == 0 && S_ISREG(sb.st_mode);
}

inline bool exists(const std::string& path) {
  struct stat sb;
  return lstat(path.c_str(), &sb) == 0;
}

inline std::string link_target(const std::string& path) {
  char target[4096];
  const ssize_t n = readlink(path.c_str(), target, sizeof target);
  return n < 0 ? std::string() : std::string(target, static_cast<std::size_t>(n));
}

// A scene is laid out in a private directory `base` that holds "tmp" and "elsewhere" (both 0755,
// base itself 0755); the run's TMPDIR is base/<tmpdir>.
struct open_scene {
  const char* what;
  const char* tmpdir;
  bool opened_by_another_user;  // the open runs as the unprivileged user (needs root)
  bool held_elsewhere;          // another process holds the lock of tmp/coords.dat meanwhile
  bool interrupted;             // Ctrl-C after the first record, before the close
  void (*prepare)(const std::string& base);
  int error_number;  // the report's number; 0 when the open succeeds
  // What must be true afterwards (gtest checks).
  void (*left_as_it_should_be)(const std::string& base);
};

inline const std::string precious = "precious\n";

inline void link_to_elsewhere(const std::string& base, bool target_exists) {
  if (target_exists) put_file(base + "/elsewhere/target", precious, 0666);
  ASSERT_EQ(symlink((base + "/elsewhere/target").c_str(), (base + "/tmp/coords.dat").c_str()), 0);
}

inline const open_scene open_scenes[] = {
    {"a link to a file at the path is deleted, its target kept", "tmp", false, false, false,
     [](const std::string& base) { link_to_elsewhere(base, true); }, 0,
     [](const std::string& base) {
       EXPECT_TRUE(is_regular_file(base + "/tmp/coords.dat"));
       EXPECT_EQ(contents_of(base + "/elsewhere/target"), precious);
     }},
    {"a dangling link at the path is deleted, and nothing made at its target", "tmp", false, false,
     false, [](const std::string& base) { link_to_elsewhere(base, false); }, 0,
     [](const std::string& base) {
       EXPECT_TRUE(is_regular_file(base + "/tmp/coords.dat"));
       EXPECT_FALSE(exists(base + "/elsewhere/target"));
     }},
    {"another user's link in a sticky directory is neither deleted nor followed", "tmp", true,
     false, false,
     [](const std::string& base) {
       ASSERT_EQ(chmod((base + "/tmp").c_str(), 01777), 0);
       link_to_elsewhere(base, true);
     },
     137,
     [](const std::string& base) {
       EXPECT_EQ(link_target(base + "/tmp/coords.dat"), base + "/elsewhere/target");
       EXPECT_EQ(contents_of(base + "/elsewhere/target"), precious);
     }},
    {"a file locked by another process is left untouched", "tmp", false, true, false,
     [](const std::string& base) { put_file(base + "/tmp/coords.dat", "held by another run\r\n"); },
     160,
     [](const std::string& base) {
       EXPECT_EQ(contents_of(base + "/tmp/coords.dat"), "held by another run\r\n");
     }},
    {"a missing directory: nothing is created", "missing", false, false, false,
     [](const std::string&) {}, 137,
     [](const std::string& base) { EXPECT_FALSE(exists(base + "/missing")); }},
    {"a missing directory and parents: nothing is created", "missing/deeper", false, false, false,
     [](const std::string&) {}, 137,
     [](const std::string& base) { EXPECT_FALSE(exists(base + "/missing")); }},
    {"a file where the directory should be is left as it was", "plain", false, false, false,
     [](const std::string& base) { put_file(base + "/plain", "a file, not a directory\n"); }, 137,
     [](const std::string& base) {
       EXPECT_EQ(contents_of(base + "/plain"), "a file, not a directory\n");
     }},
    {"an interrupt between the open and the close leaves the file empty", "tmp", false, false, true,
     [](const std::string& base) { put_file(base + "/tmp/coords.dat", "old contents\r\n"); }, 0,
     [](const std::string& base) {
       EXPECT_TRUE(is_regular_file(base + "/tmp/coords.dat"));
       EXPECT_EQ(contents_of(base + "/tmp/coords.dat"), "");
     }},
};

// Makes base/tmp and base/elsewhere, and lays the scene out.
inline void lay_out(const open_scene& s, const std::string& base) {
  ASSERT_EQ(chmod(base.c_str(), 0755), 0);
  for (const char* leaf : {"/tmp", "/elsewhere"})
    ASSERT_EQ(mkdir((base + leaf).c_str(), 0755), 0);
  s.prepare(base);
}

}  // namespace host_fixtures
