// harness.cpp — process, pipe and pseudo-terminal plumbing for the end-to-end tests.
#include "harness.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/personality.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/linux/child_process.h"

namespace e2e {

namespace {

using clock_type = std::chrono::steady_clock;

// Starts from PATH and TMPDIR. Entries in o.env then add or replace, and unset_env can remove any
// key, these two included. The std::map keeps the keys sorted, so the child's environment order is
// fixed.
std::vector<std::string> child_environment(const std::string& tmpdir, const run_options& o) {
  std::map<std::string, std::string> env{{"PATH", "/usr/bin:/bin"}, {"TMPDIR", tmpdir}};
  for (const auto& [k, v] : o.env)
    env[k] = v;
  for (const auto& k : o.unset_env)
    env.erase(k);
  std::vector<std::string> out;
  for (const auto& [k, v] : env)
    out.push_back(k + "=" + v);
  return out;
}

// argv and envp are laid out before the fork: a child under a small memory limit must not
// allocate between the fork and the program's start.
// A child that gets a /tmp of its own runs its program from a descriptor opened before: the
// program's path may lie below the /tmp it no longer sees, or below a directory its user cannot
// enter.
class exec_plan {
 public:
  // argv_ and envp_ hold pointers into program_, args_ and env_, which are filled first in the
  // initializer list. Copying would leave those pointers aimed at another object's strings, which
  // is why copying is deleted.
  exec_plan(std::string program, const std::vector<std::string>& args, std::vector<std::string> env,
            bool by_descriptor = false)
      : program_(std::move(program)), args_(args), env_(std::move(env)) {
    // Opened in the parent before the fork, so the child needs no path lookup after its mounts or
    // user change. If the open fails, program_fd_ stays -1 and exec falls back to the path.
    if (by_descriptor) program_fd_ = open(program_.c_str(), O_RDONLY | O_CLOEXEC);
    argv_.push_back(program_.data());
    for (auto& a : args_)
      argv_.push_back(a.data());
    argv_.push_back(nullptr);
    for (auto& e : env_)
      envp_.push_back(e.data());
    envp_.push_back(nullptr);
  }
  ~exec_plan() {
    if (program_fd_ >= 0) close(program_fd_);
  }
  exec_plan(const exec_plan&) = delete;
  exec_plan& operator=(const exec_plan&) = delete;
  // Returns only when the exec fails. Exit status 127 then marks a program that could not be
  // started.
  [[noreturn]] void exec() const {
    if (program_fd_ >= 0)
      fexecve(program_fd_, argv_.data(), envp_.data());
    else
      execve(program_.c_str(), argv_.data(), envp_.data());
    _exit(127);
  }

 private:
  int program_fd_ = -1;
  std::string program_;
  std::vector<std::string> args_;
  std::vector<std::string> env_;
  std::vector<char*> argv_;
  std::vector<char*> envp_;
};

// Used as both the user and the group id of the unprivileged user.
constexpr uid_t nobody = 65534;

bool become(uid_t user) {
  // Supplementary groups are dropped first, and the group is changed before the user, since after
  // setuid the process no longer has the right to change its group. All three calls must succeed.
  return setgroups(0, nullptr) == 0 && setgid(user) == 0 && setuid(user) == 0;
}

bool become_nobody() {
  return become(nobody);
}

// The child's mounts become its own, and tmp_root is its /tmp.
bool take_private_tmp(const std::string& tmp_root) {
  // A new mount namespace, then a recursive private remount of / so the bind mount does not
  // propagate back to the parent's namespace, then tmp_root bound over /tmp.
  return unshare(CLONE_NEWNS) == 0 &&
         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount(tmp_root.c_str(), "/tmp", nullptr, MS_BIND, nullptr) == 0;
}

// Everything the child inherits besides its descriptors and environment, set explicitly so the
// outcome does not depend on how the test itself was started (a background job of a
// non-interactive shell starts with SIGINT ignored, for one).
void set_up_child(const run_options& o) {
  // The mount comes before the user change because it needs root. Exit codes 121 to 126 each name
  // a failed setup step, kept apart from the program's own small statuses.
  if (!o.tmp_root.empty() && !take_private_tmp(o.tmp_root)) _exit(121);
  if (o.as_nobody && !become_nobody()) _exit(125);
  if (o.user != 0 && !become(o.user)) _exit(125);
  // Resets every signal's disposition except the two that cannot be changed.
  for (int sig = 1; sig < NSIG; ++sig)
    if (sig != SIGKILL && sig != SIGSTOP) signal(sig, SIG_DFL);
  // An empty mask unblocks every signal the parent may have blocked.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  umask(o.umask);
  if (o.nonblocking_stdin) fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK);
  // personality(0xffffffff) only queries the current persona. ORing in ADDR_NO_RANDOMIZE turns off
  // address randomisation for the program about to be executed.
  if (o.fixed_address_layout && personality(personality(0xffffffff) | ADDR_NO_RANDOMIZE) == -1)
    _exit(122);
  for (const resource_limit& l : o.limits) {
    // The soft and hard limits are set alike, so the program cannot raise the limit itself.
    const rlimit value{l.value, l.value};
    if (setrlimit(l.resource, &value) != 0) _exit(123);
  }
  if (o.flock_error != 0 && !host_fixtures::fail_flock_with(o.flock_error)) _exit(124);
  if (o.unlink_error != 0 && !host_fixtures::fail_unlink_with(o.unlink_error)) _exit(124);
}

std::string nobody_program();

// The same cases as the class comment above: a private /tmp, or a switch to another user.
bool by_descriptor(const run_options& o) {
  return !o.tmp_root.empty() || o.user != 0;
}

std::string program_for(const run_options& o) {
  // An explicit program, such as a second build or an emulator, wins. Otherwise the unprivileged
  // user gets its reachable copy and everyone else gets the build's binary.
  if (!o.program.empty()) return o.program;
  return o.as_nobody ? nobody_program() : survey_binary();
}

// Whether the unprivileged user may use path as asked (access(2) as that user).
bool nobody_may(const std::string& path, int how) {
  const pid_t pid = fork();
  // The identity change happens in a forked child so the test process stays root. The child exits
  // 0 only when both the switch and access succeed.
  if (pid == 0) _exit(become_nobody() && access(path.c_str(), how) == 0 ? 0 : 1);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A copy of the program in a directory of its own that every user may enter: the build tree
// may sit below a directory only its owner can enter.
std::string nobody_program() {
  // Static, so there is one copy per test process, made on the first call. The directory lives
  // until the process ends.
  static private_dir place;
  static const std::string copy = [] {
    chmod(place.path().c_str(), 0755);
    const std::string path = place.file("survey");
    std::filesystem::copy_file(survey_binary(), path,
                               std::filesystem::copy_options::overwrite_existing);
    chmod(path.c_str(), 0755);
    return path;
  }();
  return copy;
}

void set_nonblocking(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// A normal exit gives its code. Otherwise the result is -1, with the signal number stored when
// asked for; a SIGKILL, for example, gives -1 with signal 9.
int decode_status(int status, int* signal_number) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status) && signal_number != nullptr) *signal_number = WTERMSIG(status);
  return -1;
}

}  // namespace

bool can_switch_user() {
  return geteuid() == 0;
}

// An empty string means private /tmp runs are possible. The probe runs in a forked child so the
// test's own mounts stay untouched.
std::string why_no_private_tmp() {
  if (!can_switch_user()) return "needs root to run the program as other users";
  const private_dir probe;
  const pid_t pid = fork();
  if (pid == 0) _exit(take_private_tmp(probe.path()) ? 0 : 1);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "this machine gives the test no mount namespace of its own (unshare and mount)";
  return "";
}

std::string why_nobody_cannot_run_in(const std::string& dir) {
  if (!can_switch_user()) return "needs root to run the program as another user";
  const std::string program = nobody_program();
  if (!nobody_may(program, X_OK))
    return "the unprivileged user cannot reach a copy of the program at " + program;
  const std::string parent = std::filesystem::path(dir).parent_path().string();
  // Entering dir needs execute permission on its parent, so that is what is checked for the
  // unprivileged user.
  if (!nobody_may(parent, X_OK))
    return "the unprivileged user cannot enter " + parent + ", where the test's files live";
  return "";
}

std::string survey_binary() {
  return SURVEY_BINARY;
}

// Unlike read_file_if_exists, a missing or unreadable file throws instead of returning nullopt.
std::string read_file(const std::string& path) {
  auto data = read_file_if_exists(path);
  if (!data) throw std::runtime_error("cannot read " + path);
  return *data;
}

std::string golden_file(const std::string& name) {
  return read_file(std::string(SURVEY_SOURCE_DIR) + "/tests/e2e/golden/" + name);
}

std::optional<std::string> read_file_if_exists(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
  if (!out) throw std::runtime_error("cannot write " + path);
}

run_result run_survey(const std::string& tmpdir, const run_options& o) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  // O_CLOEXEC keeps every pipe end out of the program. Only the copies dup2 places on 0, 1 and 2
  // survive the exec, because dup2 does not carry the flag over.
  if (pipe2(in_pipe, O_CLOEXEC) || pipe2(out_pipe, O_CLOEXEC) || pipe2(err_pipe, O_CLOEXEC))
    throw std::runtime_error("pipe failed");
  const exec_plan plan(program_for(o), o.args, child_environment(tmpdir, o), by_descriptor(o));
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(o.cwd.empty() ? tmpdir.c_str() : o.cwd.c_str()) != 0) _exit(126);
    dup2(in_pipe[0], 0);
    if (!o.stdout_file.empty()) {
      // When output goes to a file, the child's copy of the output pipe closes at exec. The parent
      // then sees the end of that pipe at once, and result.output stays empty.
      int fd = open(o.stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, 1);
    } else {
      dup2(out_pipe[1], 1);
    }
    dup2(err_pipe[1], 2);
    // Closed after the dup2 calls, so the program starts with that standard descriptor really
    // closed.
    if (o.close_stdin) close(0);
    if (o.close_stdout) close(1);
    set_up_child(o);
    plan.exec();
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  // Non-blocking, so a large input cannot stall the loop while the child waits for its output to
  // be read.
  set_nonblocking(in_pipe[1]);
  // A program that ends before taking all its input makes the write fail with EPIPE instead of
  // killing the test.
  signal(SIGPIPE, SIG_IGN);

  run_result result;
  std::size_t written = 0;
  int in_fd = in_pipe[1];
  // An empty input is closed at once, so the program's first read meets end of input.
  if (o.input.empty()) {
    close(in_fd);
    in_fd = -1;
  }
  int open_outputs = 2;
  const auto deadline = clock_type::now() + std::chrono::seconds(60);
  // Runs until both output pipes reach their end or 60 seconds pass. Without input left, only the
  // two outputs are polled, with a 200 ms wait each round.
  while (open_outputs > 0 && clock_type::now() < deadline) {
    pollfd fds[3] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}, {in_fd, POLLOUT, 0}};
    poll(fds, in_fd >= 0 ? 3 : 2, 200);
    for (int i = 0; i < 2; ++i) {
      // POLLHUP counts too, so a closed pipe is read once more to get the 0 that marks its end.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[65536];
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        (i == 0 ? result.output : result.errors).append(buf, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        (i == 0 ? out_pipe[0] : err_pipe[0]) = -1;
        --open_outputs;
      }
    }
    if (in_fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = write(in_fd, o.input.data() + written, o.input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      // Any error other than EAGAIN, such as EPIPE from an ended program, counts the input as
      // fully sent, so the pipe is closed.
      if (n < 0 && errno != EAGAIN) written = o.input.size();
      if (written == o.input.size()) {
        close(in_fd);
        in_fd = -1;
      }
    }
  }
  if (in_fd >= 0) close(in_fd);
  // Reached only after the 60-second deadline. The kill lets waitpid return, and the result then
  // shows signal 9.
  if (open_outputs > 0) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  if (out_pipe[0] >= 0) close(out_pipe[0]);
  if (err_pipe[0] >= 0) close(err_pipe[0]);
  result.exit_status = decode_status(status, &result.signal);
  return result;
}

// Sets up the child as run_survey does, without the file or closing options, but keeps the three
// parent ends in members so a test can talk to the program step by step.
live_run::live_run(const std::string& tmpdir, const run_options& o) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe2(in_pipe, O_CLOEXEC) || pipe2(out_pipe, O_CLOEXEC) || pipe2(err_pipe, O_CLOEXEC))
    throw std::runtime_error("pipe failed");
  const exec_plan plan(program_for(o), o.args, child_environment(tmpdir, o), by_descriptor(o));
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    if (chdir(o.cwd.empty() ? tmpdir.c_str() : o.cwd.c_str()) != 0) _exit(126);
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    set_up_child(o);
    plan.exec();
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  input_ = in_pipe[1];
  output_ = out_pipe[0];
  errors_ = err_pipe[0];
  signal(SIGPIPE, SIG_IGN);  // a program that has ended must not end the test with it
}

// A child never reaped by finish is killed and reaped here, so no process outlives the object.
live_run::~live_run() {
  if (!reaped_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (int fd : {input_, output_, errors_})
    if (fd >= 0) close(fd);
}

// Polls for up to 100 ms and reads at most one chunk from each stream. Returns whether standard
// output is still open.
bool live_run::pump() {
  pollfd fds[2] = {{output_, POLLIN, 0}, {errors_, POLLIN, 0}};
  if (output_ < 0 && errors_ < 0) return false;
  poll(fds, 2, 100);
  for (int i = 0; i < 2; ++i) {
    if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char buf[4096];
    const ssize_t n = read(fds[i].fd, buf, sizeof buf);
    if (n > 0) {
      (i == 0 ? result_.output : result_.errors).append(buf, static_cast<std::size_t>(n));
    } else {
      close(fds[i].fd);
      (i == 0 ? output_ : errors_) = -1;
    }
  }
  return output_ >= 0;
}

bool live_run::wait_for(const std::string& text) {
  const auto deadline = clock_type::now() + std::chrono::seconds(60);
  for (;;) {
    // The search starts after the previous match, so each occurrence is found only once. Waiting
    // twice for "(y/n) " needs two prompts.
    const std::size_t at = result_.output.find(text, search_from_);
    if (at != std::string::npos) {
      search_from_ = at + text.size();
      return true;
    }
    if (output_ < 0 || clock_type::now() >= deadline) return false;
    pump();
  }
}

void live_run::send(const std::string& bytes) {
  std::size_t done = 0;
  // The input pipe is left blocking, so each write waits for room. Once input_ is closed, nothing
  // is sent.
  while (input_ >= 0 && done < bytes.size()) {
    const ssize_t n = write(input_, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;  // the program has ended
    done += static_cast<std::size_t>(n);
  }
}

void live_run::close_input() {
  if (input_ >= 0) close(input_);
  input_ = -1;
}

void live_run::close_output_reader() {
  if (output_ >= 0) close(output_);
  output_ = -1;
}

bool live_run::waits_for_input() {
  return host_fixtures::sleeps_before_ending(pid_);
}

run_result live_run::finish() {
  // Closing input first lets the program meet end of input. Both streams are then drained, with a
  // kill after 60 seconds.
  close_input();
  const auto deadline = clock_type::now() + std::chrono::seconds(60);
  while ((output_ >= 0 || errors_ >= 0) && clock_type::now() < deadline)
    pump();
  if (output_ >= 0 || errors_ >= 0) kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  reaped_ = true;
  result_.exit_status = decode_status(status, &result_.signal);
  return result_;
}

terminal_run::terminal_run(const std::string& tmpdir, const run_options& inherited) {
  const exec_plan plan(program_for(inherited), inherited.args,
                       child_environment(tmpdir, inherited));
  // forkpty makes the pseudo-terminal the child's controlling terminal and its standard
  // descriptors. This is why the terminal settings below apply to descriptor 0.
  pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) {
    // Keep the line discipline's input editing and echo, but pass output bytes unchanged so
    // the screen shows exactly what the program wrote.
    termios t;
    tcgetattr(0, &t);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tcsetattr(0, TCSANOW, &t);
    if (chdir(tmpdir.c_str()) != 0) _exit(126);
    set_up_child(inherited);
    plan.exec();
  }
  // Non-blocking, so pump's read loop ends on EAGAIN instead of waiting.
  set_nonblocking(master_);
}

terminal_run::~terminal_run() {
  if (!exited_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

void terminal_run::pump(std::chrono::milliseconds timeout) {
  pollfd fd{master_, POLLIN, 0};
  // Waits up to the timeout for the first bytes, then reads until nothing is left. n <= 0 covers
  // both EAGAIN and the error the master gives once the terminal's other side is gone.
  if (poll(&fd, 1, static_cast<int>(timeout.count())) <= 0) return;
  char buf[4096];
  for (;;) {
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return;
    screen_.append(buf, static_cast<std::size_t>(n));
  }
}

bool terminal_run::wait_for(const std::string& text, std::chrono::milliseconds timeout) {
  const auto deadline = clock_type::now() + timeout;
  auto shown = [&] { return screen_.find(text, search_from_) != std::string::npos; };
  while (!shown()) {
    if (clock_type::now() >= deadline) return false;
    pump(std::chrono::milliseconds(50));
    // Each round checks whether the program has ended. If it has, one last pump gathers its final
    // output, and the answer rests on the screen as it then stands.
    if (!exited_) {
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        status_ = decode_status(status, nullptr);
        pump(std::chrono::milliseconds(50));
        return shown();
      }
    }
  }
  return true;
}

void terminal_run::type(const std::string& bytes) {
  // Searches after typing start from the current end of the screen, so text already shown before
  // this input cannot satisfy the next wait_for.
  search_from_ = screen_.size();
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    // EAGAIN is retried at once, and any other failure gives up on the remaining bytes.
    if (n > 0)
      done += static_cast<std::size_t>(n);
    else if (errno != EAGAIN)
      return;
  }
}

bool terminal_run::waits_for_input() {
  pump(std::chrono::milliseconds(0));
  return host_fixtures::sleeps_before_ending(pid_);
}

// Returns false as soon as the program is seen to have ended, recording its status for wait_exit.
bool terminal_run::still_running_after(std::chrono::milliseconds wait) {
  const auto deadline = clock_type::now() + wait;
  while (clock_type::now() < deadline) {
    pump(std::chrono::milliseconds(20));
    int status;
    if (!exited_ && waitpid(pid_, &status, WNOHANG) == pid_) {
      exited_ = true;
      status_ = decode_status(status, nullptr);
    }
    if (exited_) return false;
  }
  return true;
}

int terminal_run::wait_exit(std::chrono::milliseconds timeout) {
  const auto deadline = clock_type::now() + timeout;
  while (!exited_ && clock_type::now() < deadline) {
    pump(std::chrono::milliseconds(20));
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      exited_ = true;
      status_ = decode_status(status, nullptr);
    }
  }
  pump(std::chrono::milliseconds(20));
  // -2 means the program was still running at the timeout, and -1 means it was ended by a signal.
  return exited_ ? status_ : -2;
}

// Sends the Ctrl-C byte. The terminal's line discipline, with its signal characters on as by
// default, turns it into SIGINT for the program.
void terminal_run::interrupt() {
  type("\x03");
}

}  // namespace e2e
