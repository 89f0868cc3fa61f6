// posix_host_test.cpp — what the POSIX host answers when the system refuses: a pipe whose reader
// has gone, a file-size limit, a standard input left non-blocking, a lock the kernel cannot take,
// descriptors it has no more of, a FIFO where the file should be and memory it does not have. Each
// case runs in a child process of its own, which starts with every signal at its default action, so
// nothing it changes reaches the test process.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <string>

#include "support/host_contract.h"
#include "support/linux/child_process.h"
#include "support/private_dir.h"
#include "textio/host/platform.h"

#if defined(__SANITIZE_ADDRESS__)
// A refused allocation comes back as a null pointer, as from the C library's own allocator,
// instead of ending the sanitizer build.
extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1";
}
#endif

namespace textio {
namespace {

using host_contract::name_of;

struct host_case {
  const char* what;
  // Runs in the child, on a directory of its own; what it returns is compared.
  std::function<std::string(platform&, const std::string& dir)> child;
  std::string expected;
  // Runs in the test process while the child runs (given the child and the write end of its
  // standard input).
  std::function<void(pid_t, int)> parent = [](pid_t, int) {};
};

const host_case cases[] = {
    {"a write to a pipe whose reader has gone",
     [](platform& host, const std::string&) {
       int ends[2];
       if (pipe(ends) != 0) return std::string("no pipe");
       close(ends[0]);
       host.begin_run();
       return name_of(host.write(handle(ends[1]), "lost", 4).error);
     },
     "broken_pipe"},
    {"writes past the file-size limit",
     [](platform& host, const std::string& dir) {
       const rlimit ten_bytes{10, 10};
       setrlimit(RLIMIT_FSIZE, &ten_bytes);
       host.begin_run();
       const std::string path = dir + "/limited";
       const open_result file = host.open_file(path.c_str(), open_mode::read_write_always);
       if (file.error != failure::none) return "open: " + name_of(file.error);
       const io_result first = host.write(file.h, "0123456789ABCDEF", 16);
       const io_result second = host.write(file.h, "GHIJ", 4);
       return std::to_string(first.count) + " " + name_of(first.error) + ", " +
              name_of(second.error);
     },
     "10 none, disk_full"},
    {"a read of a non-blocking standard input with nothing in it yet",
     [](platform& host, const std::string&) {
       host.begin_run();
       fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK);
       char line[16];
       const io_result r = host.read(host.std_handle(std_stream::input), line, sizeof line);
       return name_of(r.error) + " " + std::string(line, static_cast<std::size_t>(r.count));
     },
     "none typed\n",
     [](pid_t child, int input) {
       // Only once the child waits: a read that did not wait would have failed by then.
       if (host_fixtures::sleeps_before_ending(child)) (void)!write(input, "typed\n", 6);
     }},
    {"a lock the kernel cannot take, on a new file and on an old one",
     [](platform& host, const std::string& dir) {
       host.begin_run();
       const std::string fresh = dir + "/fresh", old = dir + "/old";
       close(open(old.c_str(), O_WRONLY | O_CREAT, 0644));
       if (!host_fixtures::fail_flock_with(ENOLCK))
         return std::string("not here: the kernel refuses the test a system-call filter");
       const open_result opened = host.open_file(fresh.c_str(), open_mode::read_write_always);
       const failure deleted = host.delete_file(old.c_str());
       return name_of(opened.error) + ", " + name_of(deleted) +
              (access(old.c_str(), F_OK) == 0 ? ", old file kept" : ", old file gone");
     },
     "lock_failed, lock_failed, old file kept"},
    {"no descriptor left in the process, and none in the system",
     [](platform& host, const std::string& dir) {
       host.begin_run();
       // A call on the files part before the descriptors run out: the sanitizer build checks the
       // type of the first call on each part, and that check needs a descriptor of its own.
       (void)host.path_list_separator();
       const std::string path = dir + "/coords.dat";
       const int spare = open("/dev/null", O_RDONLY);
       const rlimit at_most_spare{static_cast<rlim_t>(spare), static_cast<rlim_t>(spare)};
       close(spare);
       setrlimit(RLIMIT_NOFILE, &at_most_spare);  // every descriptor from here on is taken
       const open_result in_process = host.open_file(path.c_str(), open_mode::read_write_always);
       const rlimit plenty{1024, 1024};
       setrlimit(RLIMIT_NOFILE, &plenty);
       if (!host_fixtures::fail_system_call_with(SYS_openat, ENFILE))
         return std::string("not here: the kernel refuses the test a system-call filter");
       const open_result in_system = host.open_file(path.c_str(), open_mode::read_write_always);
       return name_of(in_process.error) + ", " + name_of(in_system.error);
     },
     "no_more_search_handles, no_more_search_handles"},
    {"a FIFO at the path, opened for reading and writing and for reading only",
     [](platform& host, const std::string& dir) {
       host.begin_run();
       const std::string path = dir + "/coords.dat";
       if (mkfifo(path.c_str(), 0600) != 0) return std::string("no FIFO");
       // Neither open may wait for the other end; the test's time limit catches one that does.
       const open_result both = host.open_file(path.c_str(), open_mode::read_write_always);
       const open_result reading = host.open_file(path.c_str(), open_mode::read_only_always);
       return name_of(both.error) + ", " + name_of(reading.error);
     },
     "access_denied, access_denied"},
    {"more memory than the host has",
     [](platform& host, const std::string&) {
       const rlimit small{64u << 20, 64u << 20};
       setrlimit(RLIMIT_AS, &small);
       // A user-mode emulator keeps the address space for itself and ignores the limit.
       if (void* unlimited = std::malloc(std::size_t{1} << 30)) {
         std::free(unlimited);
         return std::string("not here: the address-space limit is not enforced");
       }
       void* block = host.allocate(std::size_t{1} << 30);
       return std::string(block == nullptr ? "nothing" : "a block");
     },
     "nothing"},
};

TEST(PosixHost, RefusalsComeBackAsFailuresAndReadsWait) {
  std::string not_run;
  for (const host_case& c : cases) {
    SCOPED_TRACE(c.what);
    const host_fixtures::private_dir dir;
    int result[2], input[2];
    ASSERT_EQ(pipe(result), 0);
    ASSERT_EQ(pipe(input), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int sig = 1; sig < NSIG; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP) signal(sig, SIG_DFL);
      dup2(input[0], 0);
      close(input[1]);
      close(result[0]);
      const std::string answer = c.child(host_platform(), dir.path());
      (void)!write(result[1], answer.data(), answer.size());
      _exit(0);
    }
    close(input[0]);
    close(result[1]);
    c.parent(pid, input[1]);
    std::string answer;
    char buf[256];
    for (ssize_t n; (n = read(result[0], buf, sizeof buf)) > 0;)
      answer.append(buf, static_cast<std::size_t>(n));
    close(result[0]);
    close(input[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    if (answer.rfind("not here: ", 0) == 0) {
      not_run += std::string(c.what) + ": " + answer.substr(10) + ". ";
      continue;
    }
    EXPECT_EQ(answer, c.expected);
  }
  if (!not_run.empty()) GTEST_SKIP() << not_run;
}

}  // namespace
}  // namespace textio
