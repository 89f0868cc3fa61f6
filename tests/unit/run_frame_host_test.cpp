// Run frame on the real host, in private temporary directories: every scene of
// support/open_scenes.h (links, another user's link in a sticky directory, a lock held by another
// process, missing directories, an interrupt between the open and the close), a read-only
// directory, and the file held against other processes until the close.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "support/open_scenes.h"
#include "support/private_dir.h"
#include "survey/identity.h"
#include "textio/base/status.h"
#include "textio/host/platform.h"
#include "textio/run/run_context.h"
#include "textio/run/statement_entry.h"
#include "textio/statements/run_frame.h"
#include "textio/units/units.h"

namespace textio {
namespace {

constexpr char program_file[] = "c:\\temp\\coords.dat";
constexpr uid_t nobody = 65534;
constexpr gid_t nogroup = 65534;

using host_fixtures::contents_of;
using host_fixtures::exists;
using host_fixtures::private_dir;

bool become_nobody() {
  return setgroups(0, nullptr) == 0 && setgid(nogroup) == 0 && setuid(nobody) == 0;
}

constexpr int could_not_drop_privileges = -1000;

// Runs fn in a child process (as the unprivileged user when asked) and brings its result back
// through a pipe; nullopt when the child did not report.
std::optional<int> in_child(bool as_nobody, const std::function<int()>& fn) {
  int result_pipe[2];
  if (pipe(result_pipe) != 0) return std::nullopt;
  const pid_t pid = fork();
  if (pid == 0) {
    close(result_pipe[0]);
    const int result = !as_nobody || become_nobody() ? fn() : could_not_drop_privileges;
    const ssize_t put = write(result_pipe[1], &result, sizeof result);
    _exit(put == sizeof result ? 0 : 1);
  }
  close(result_pipe[1]);
  int result = 0;
  const ssize_t got = pid > 0 ? read(result_pipe[0], &result, sizeof result) : -1;
  close(result_pipe[0]);
  if (pid > 0) waitpid(pid, nullptr, 0);
  if (got != static_cast<ssize_t>(sizeof result)) return std::nullopt;
  return result;
}

// open_unit in this process against the host, the file's directory being `tmpdir` (each test
// runs in a process of its own, so its environment is its own).
std::optional<run_context>& host_run() {
  static std::optional<run_context> run;
  return run;
}

status open_coordinate_file(const std::string& tmpdir) {
  setenv("TMPDIR", tmpdir.c_str(), 1);
  host_run().reset();
  host_run().emplace(host_platform(), survey::SETTINGS);
  return open_unit(3, program_file, "REPLACE");
}

status write_record(const std::string& bytes) {
  unit_table& run = *host_run();
  unit_connection* c = find_unit(run, 3);
  if (c == nullptr) return st::cannot_open;
  status s = prepare_for_write(run, *c);
  for (std::size_t i = 0; s == st::ok && i < bytes.size(); ++i)
    s = append_byte(run, *c, bytes[i]);
  return s;
}

// Another process holds the file's lock until the object goes; false from held() when it could
// not take it.
class holder_process {
 public:
  explicit holder_process(const std::string& file) {
    if (pipe(ready_) != 0 || pipe(release_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready_[0]);
      close(release_[1]);
      const int fd = open(file.c_str(), O_RDONLY);
      const char ok = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
      if (write(ready_[1], &ok, 1) != 1) _exit(1);
      char any;
      while (read(release_[0], &any, 1) > 0) {
      }
      _exit(0);
    }
    close(ready_[1]);
    close(release_[0]);
  }
  ~holder_process() {
    close(release_[1]);
    close(ready_[0]);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  bool held() {
    char locked = 'n';
    return pid_ > 0 && read(ready_[0], &locked, 1) == 1 && locked == 'y';
  }

 private:
  int ready_[2] = {-1, -1};
  int release_[2] = {-1, -1};
  pid_t pid_ = -1;
};

status status_of_error_number(int number) {
  if (number == 0) return st::ok;
  for (const status_row& row : status_table)
    if (static_cast<int>(row.error_number) == number) return row.value;
  return st::ok;
}

// The open, its first record and the close in a child, which an interrupt ends after the record.
void interrupt_after_the_first_record(const std::string& tmpdir) {
  const pid_t run = fork();
  if (run == 0) {
    signal(SIGINT, SIG_DFL);  // as at a terminal, whatever this test process inherited
    if (open_coordinate_file(tmpdir) != st::ok) _exit(2);
    if (write_record("Location 1\r\n") != st::ok) _exit(3);
    raise(SIGINT);
    _exit(4);
  }
  ASSERT_GT(run, 0);
  int wait_status = 0;
  ASSERT_EQ(waitpid(run, &wait_status, 0), run);
  ASSERT_TRUE(WIFSIGNALED(wait_status)) << "exit code " << WEXITSTATUS(wait_status);
  EXPECT_EQ(WTERMSIG(wait_status), SIGINT);
}

// As the unprivileged user, the open would reach the link's target without the mending: the link
// can be followed and the target written by that user.
int open_as_another_user(const std::string& base, const std::string& tmpdir) {
  const std::string target = base + "/elsewhere/target";
  const std::optional<int> s = in_child(true, [&] {
    if (access(target.c_str(), W_OK) != 0) return -1;
    const int followed = open((tmpdir + "/coords.dat").c_str(), O_RDONLY);
    if (followed < 0) return -2;
    close(followed);
    return open_coordinate_file(tmpdir);
  });
  return s.value_or(-3);
}

// The open takes its directory from TMPDIR, which the tests set; the test process gets its own
// back afterwards, so that later tests do not meet a directory that is gone.
class HostFrame : public testing::Test {
 protected:
  void SetUp() override {
    if (const char* tmpdir = std::getenv("TMPDIR")) saved_tmpdir_ = tmpdir;
  }
  void TearDown() override {
    host_run().reset();
    if (saved_tmpdir_) {
      setenv("TMPDIR", saved_tmpdir_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  private_dir dir{"/tmp"};  // every user can pass through /tmp

 private:
  std::optional<std::string> saved_tmpdir_;
};

TEST_F(HostFrame, OpenMeetsEveryScene) {
  std::string not_run;
  for (const host_fixtures::open_scene& scene : host_fixtures::open_scenes) {
    SCOPED_TRACE(scene.what);
    if (scene.opened_by_another_user && geteuid() != 0) {
      not_run += std::string(scene.what) + ": needs root. ";
      continue;
    }
    private_dir base{"/tmp"};
    host_fixtures::lay_out(scene, base.path());
    const std::string tmpdir = base.file(scene.tmpdir);
    const status expected = status_of_error_number(scene.error_number);
    if (scene.interrupted) {
      interrupt_after_the_first_record(tmpdir);
    } else if (scene.opened_by_another_user) {
      EXPECT_EQ(open_as_another_user(base.path(), tmpdir), expected);
    } else {
      std::optional<holder_process> holder;
      if (scene.held_elsewhere) {
        ASSERT_TRUE(holder.emplace(tmpdir + "/coords.dat").held());
      }
      ASSERT_EQ(open_coordinate_file(tmpdir), expected);
      if (expected == st::ok) {
        EXPECT_TRUE(host_fixtures::is_regular_file(tmpdir + "/coords.dat"));
        ASSERT_EQ(write_record("Location 1\r\n"), st::ok);
        EXPECT_EQ(close_unit(3), st::ok);
        EXPECT_EQ(contents_of(tmpdir + "/coords.dat"), "Location 1\r\n");
      } else {
        EXPECT_EQ(find_unit(*host_run(), 3), nullptr);
        ASSERT_NE(host_run()->list.head, nullptr);
        EXPECT_TRUE(host_run()->list.head->failed);
        EXPECT_STREQ(host_run()->list.head->id.name, program_file);
      }
    }
    scene.left_as_it_should_be(base.path());
  }
  if (!not_run.empty()) GTEST_SKIP() << not_run;
}

TEST_F(HostFrame, ConnectedFileIsHeldAgainstOtherProcessesUntilTheClose) {
  const std::string file = dir.file("coords.dat");
  const auto lock_from_another_process = [&] {
    return in_child(false, [&] {
      const int fd = open(file.c_str(), O_RDONLY);
      if (fd < 0) return errno;
      return flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
    });
  };
  ASSERT_EQ(open_coordinate_file(dir.path()), st::ok);
  EXPECT_EQ(lock_from_another_process(), EWOULDBLOCK);
  EXPECT_EQ(close_unit(3), st::ok);
  EXPECT_EQ(lock_from_another_process(), 0);
}

TEST_F(HostFrame, ReadOnlyDirectoryCannotBeOpened) {
  const std::string read_only = dir.file("read-only");
  ASSERT_EQ(mkdir(read_only.c_str(), 0755), 0);
  ASSERT_EQ(chmod(read_only.c_str(), 0555), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  const std::optional<int> s = in_child(geteuid() == 0, [&] {
    if (access(read_only.c_str(), X_OK) != 0) return -1;  // the test could not reach it
    if (access(read_only.c_str(), W_OK) == 0) return -2;  // the test could write there
    return open_coordinate_file(read_only);
  });
  EXPECT_EQ(s, st::cannot_open);
  EXPECT_FALSE(exists(read_only + "/coords.dat"));
}

}  // namespace
}  // namespace textio
