// Run frame on the real host, in private temporary directories: symbolic links at the path,
// a lock held by another process, read-only and missing directories, another user's link in a
// sticky directory, and an interrupt between the open and the close.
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

#include "textio/host/platform.h"
#include "textio/run/run_context.h"
#include "textio/statements/run_frame.h"
#include "textio/units/units.h"

namespace textio {
namespace {

constexpr char program_file[] = "c:\\temp\\coords.dat";
constexpr uid_t nobody = 65534;
constexpr gid_t nogroup = 65534;

// A directory of our own under /tmp (which every user can pass through), removed afterwards.
class private_directory {
 public:
  private_directory() {
    char name[] = "/tmp/run-frame-XXXXXX";
    if (mkdtemp(name) != nullptr) path = name;
  }
  ~private_directory() {
    if (path.empty()) return;
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(path, ec))
      if (e.is_directory(ec) && !e.is_symlink(ec)) chmod(e.path().c_str(), 0700);
    std::filesystem::remove_all(path, ec);
  }
  std::string operator/(const char* leaf) const { return path + "/" + leaf; }
  std::string path;
};

std::string contents_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

void put_file(const std::string& path, const std::string& data, mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary) << data;
  chmod(path.c_str(), mode);
}

bool is_regular_file(const std::string& path) {
  struct stat sb;
  return lstat(path.c_str(), &sb) == 0 && S_ISREG(sb.st_mode);
}

bool exists(const std::string& path) {
  struct stat sb;
  return lstat(path.c_str(), &sb) == 0;
}

std::string link_target(const std::string& path) {
  char target[4096];
  const ssize_t n = readlink(path.c_str(), target, sizeof target);
  return n < 0 ? std::string() : std::string(target, static_cast<std::size_t>(n));
}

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
  host_run().emplace(host_platform());
  return open_unit(3, program_file, "REPLACE");
}

status write_record(const std::string& bytes) {
  unit_connection* c = find_unit(3);
  if (c == nullptr) return st::cannot_open;
  status s = prepare_for_write(*c);
  for (std::size_t i = 0; s == st::ok && i < bytes.size(); ++i)
    s = append_byte(*c, bytes[i]);
  return s;
}

class HostFrame : public testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir.path.empty()) << "mkdtemp failed"; }
  void TearDown() override { host_run().reset(); }
  private_directory dir;
};

TEST_F(HostFrame, SymbolicLinkAtThePathIsDeletedAndANewFileCreated) {
  struct row {
    const char* what;
    bool target_exists;
  };
  const row rows[] = {{"link to a file", true}, {"dangling link", false}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    private_directory tmpdir, elsewhere;
    const std::string target = elsewhere / "target";
    if (r.target_exists) put_file(target, "precious\n", 0666);
    ASSERT_EQ(symlink(target.c_str(), (tmpdir / "coords.dat").c_str()), 0);

    ASSERT_EQ(open_coordinate_file(tmpdir.path), st::ok);
    EXPECT_TRUE(is_regular_file(tmpdir / "coords.dat"));
    ASSERT_EQ(write_record("Location 1\r\n"), st::ok);
    EXPECT_EQ(close_unit(3), st::ok);

    EXPECT_EQ(contents_of(tmpdir / "coords.dat"), "Location 1\r\n");
    EXPECT_EQ(exists(target), r.target_exists);
    if (r.target_exists) {
      EXPECT_EQ(contents_of(target), "precious\n");
    }
  }
}

TEST_F(HostFrame, FileLockedByAnotherProcessGivesSharingViolationAndStaysUntouched) {
  const std::string file = dir / "coords.dat";
  put_file(file, "held by another run\r\n");
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    close(ready[0]);
    close(release[1]);
    const int fd = open(file.c_str(), O_RDONLY);
    const char ok = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
    if (write(ready[1], &ok, 1) != 1) _exit(1);
    char any;
    while (read(release[0], &any, 1) > 0) {
    }
    _exit(0);
  }
  ASSERT_GT(holder, 0);
  close(ready[1]);
  close(release[0]);
  char locked = 'n';
  ASSERT_EQ(read(ready[0], &locked, 1), 1);
  ASSERT_EQ(locked, 'y');

  EXPECT_EQ(open_coordinate_file(dir.path), st::sharing_violation);
  EXPECT_EQ(contents_of(file), "held by another run\r\n");
  EXPECT_EQ(find_unit(3), nullptr);
  ASSERT_NE(units().head, nullptr);
  EXPECT_TRUE(units().head->failed);

  close(release[1]);
  close(ready[0]);
  waitpid(holder, nullptr, 0);
}

TEST_F(HostFrame, ConnectedFileIsHeldAgainstOtherProcessesUntilTheClose) {
  const std::string file = dir / "coords.dat";
  const auto lock_from_another_process = [&] {
    return in_child(false, [&] {
      const int fd = open(file.c_str(), O_RDONLY);
      if (fd < 0) return errno;
      return flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
    });
  };
  ASSERT_EQ(open_coordinate_file(dir.path), st::ok);
  EXPECT_EQ(lock_from_another_process(), EWOULDBLOCK);
  EXPECT_EQ(close_unit(3), st::ok);
  EXPECT_EQ(lock_from_another_process(), 0);
}

TEST_F(HostFrame, MissingDirectoryCannotBeOpenedAndNothingIsCreated) {
  put_file(dir / "plain", "a file, not a directory\n");
  struct row {
    const char* what;
    std::string tmpdir;
  };
  const row rows[] = {
      {"missing directory", dir / "missing"},
      {"missing parent", dir / "missing/deeper"},
      {"a file in the way", dir / "plain"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(open_coordinate_file(r.tmpdir), st::cannot_open);
    EXPECT_FALSE(exists(dir / "missing"));
    EXPECT_EQ(contents_of(dir / "plain"), "a file, not a directory\n");
    ASSERT_NE(units().head, nullptr);
    EXPECT_STREQ(units().head->id.name, program_file);
  }
}

// Root passes every permission check, so the unprivileged user runs the open.
TEST_F(HostFrame, ReadOnlyDirectoryCannotBeOpened) {
  const std::string read_only = dir / "read-only";
  ASSERT_EQ(mkdir(read_only.c_str(), 0755), 0);
  ASSERT_EQ(chmod(read_only.c_str(), 0555), 0);
  ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
  const std::optional<int> s = in_child(geteuid() == 0, [&] {
    if (access(read_only.c_str(), X_OK) != 0) return -1;  // the test could not reach it
    if (access(read_only.c_str(), W_OK) == 0) return -2;  // the test could write there
    return open_coordinate_file(read_only);
  });
  EXPECT_EQ(s, st::cannot_open);
  EXPECT_FALSE(exists(read_only + "/coords.dat"));
}

TEST_F(HostFrame, AnotherUsersLinkInAStickyDirectoryIsNeitherDeletedNorFollowed) {
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root: the link must belong to another user than the one who opens";
  private_directory elsewhere;
  const std::string target = elsewhere / "target";
  const std::string link = dir / "coords.dat";
  put_file(target, "precious\n", 0666);
  ASSERT_EQ(chmod(elsewhere.path.c_str(), 0755), 0);
  ASSERT_EQ(chmod(dir.path.c_str(), 01777), 0);
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);

  const std::optional<int> s = in_child(true, [&] {
    // Without the mending the open would reach the target: the link can be followed and the
    // target written by this user.
    if (access(target.c_str(), W_OK) != 0) return -1;
    const int followed = open(link.c_str(), O_RDONLY);
    if (followed < 0) return -2;
    close(followed);
    return open_coordinate_file(dir.path);
  });

  EXPECT_EQ(s, st::cannot_open);
  EXPECT_EQ(link_target(link), target);
  EXPECT_EQ(contents_of(target), "precious\n");
}

TEST_F(HostFrame, InterruptBetweenOpenAndCloseLeavesTheFileEmpty) {
  const std::string file = dir / "coords.dat";
  put_file(file, "old contents\r\n");
  const pid_t run = fork();
  if (run == 0) {
    signal(SIGINT, SIG_DFL);  // as at a terminal, whatever this test process inherited
    if (open_coordinate_file(dir.path) != st::ok) _exit(2);
    if (write_record("Location 1\r\n") != st::ok) _exit(3);
    raise(SIGINT);
    _exit(4);
  }
  ASSERT_GT(run, 0);
  int wait_status = 0;
  ASSERT_EQ(waitpid(run, &wait_status, 0), run);
  ASSERT_TRUE(WIFSIGNALED(wait_status)) << "exit code " << WEXITSTATUS(wait_status);
  EXPECT_EQ(WTERMSIG(wait_status), SIGINT);
  EXPECT_TRUE(is_regular_file(file));
  EXPECT_EQ(contents_of(file), "");
}

}  // namespace
}  // namespace textio
