// child_process.h — what tests do to and about a child process: make the kernel refuse its calls,
// and watch whether it sleeps waiting for input.
#pragma once

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>

namespace host_fixtures {

// From now on the kernel answers every call of the system call `number` from this process with
// the error. False when the kernel refuses the process a system-call filter.
inline bool fail_system_call_with(long number, int error) {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(number), 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & 0xffff)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

// Every flock() fails with the error, as on a file system without working locks.
inline bool fail_flock_with(int error) {
  return fail_system_call_with(SYS_flock, error);
}

// Every removal of a name fails with the error, as a delete the file system refuses: the name
// and whatever it leads to stay where they are.
inline bool fail_unlink_with(int error) {
#ifdef SYS_unlink
  if (!fail_system_call_with(SYS_unlink, error)) return false;
#endif
  return fail_system_call_with(SYS_unlinkat, error);
}

// The state letter of a process ('R', 'S', 'Z', ...) in the kernel's view of it; 'Z' when it is
// gone.
inline char process_state(pid_t pid) {
  std::string stat;
  if (FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r")) {
    char buf[512];
    stat.assign(buf, std::fread(buf, 1, sizeof buf, f));
    std::fclose(f);
  }
  const std::size_t close_paren = stat.rfind(')');
  return close_paren == std::string::npos || close_paren + 2 >= stat.size() ? 'Z'
                                                                            : stat[close_paren + 2];
}

// Waits until the process sleeps (true) or has ended (false), at most a minute.
inline bool sleeps_before_ending(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    const char state = process_state(pid);
    if (state == 'S') return true;
    if (state == 'Z' || state == 'X') return false;
    usleep(1000);
  }
  return false;
}

}  // namespace host_fixtures
