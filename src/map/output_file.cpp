// output_file.cpp — a temporary file in the target's own directory, so the rename stays on one
// file system and is atomic; outputs that are not regular files are written where they are, and
// outputs that name a descriptor of the tool are written through it.
#include "map/output_file.h"

#include <endian.h>
#include <fcntl.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace survey_map {

namespace {

std::string write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return std::strerror(written < 0 ? errno : EIO);
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return "";
}

// The directory part of path: "." for a bare name, "/" for a name in the root.
std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string last_name_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A descriptor number as a name in a descriptor directory spells it, or -1.
int descriptor_number(std::string_view digits) {
  if (digits.empty() || digits.size() > 9) return -1;
  int fd = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return -1;
    fd = fd * 10 + (c - '0');
  }
  return fd;
}

// The tool's own descriptor directory, however it is reached (/dev/fd, /proc/self/fd,
// /proc/thread-self/fd, a link to one of them): once resolved, /proc/PID/fd or
// /proc/PID/task/TID/fd with the tool's PID.
bool is_own_descriptor_directory(const std::string& directory) {
  char resolved[PATH_MAX];
  if (::realpath(directory.c_str(), resolved) == nullptr) return false;
  const std::string process = "/proc/" + std::to_string(::getpid());
  const std::string_view found = resolved;
  if (found == process + "/fd") return true;
  const std::string tasks = process + "/task/";
  if (!found.starts_with(tasks) || !found.ends_with("/fd")) return false;
  return descriptor_number(found.substr(tasks.size(), found.size() - tasks.size() - 3)) >= 0;
}

// The descriptor an output names, or -1. "/dev/stdout" and "/dev/fd/3" are links to whatever the
// descriptor holds; resolving them and replacing that file would cut off a file opened for
// appending and split its hard links, so the name is read as the descriptor before anything
// looks at the file system. The usual spellings are known without /proc; any other (a link to
// one of them, doubled slashes, /proc/thread-self/fd/N) is found by following the links one at
// a time until a name lands in the tool's own descriptor directory.
int descriptor_named(const std::string& path) {
  if (path == "/dev/stdout") return STDOUT_FILENO;
  if (path == "/dev/stderr") return STDERR_FILENO;
  for (const std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"})
    if (path.starts_with(prefix))
      return descriptor_number(std::string_view(path).substr(prefix.size()));
  std::string name = path;
  constexpr int LONGEST_CHAIN = 40;  // as the kernel's own limit on links followed
  for (int link = 0; link < LONGEST_CHAIN; ++link) {
    const int fd = descriptor_number(last_name_of(name));
    if (fd >= 0 && is_own_descriptor_directory(directory_of(name))) return fd;
    char target[PATH_MAX];
    const ssize_t length = ::readlink(name.c_str(), target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) == sizeof target) return -1;
    const std::string next(target, static_cast<std::size_t>(length));
    name = next.starts_with('/') ? next : directory_of(name) + "/" + next;
  }
  return -1;
}

// Sticky, and writable by others or by its group: there another user may leave a name that only
// its owner can remove. A directory that cannot be looked at counts as shared.
bool in_shared_sticky_directory(const std::string& path) {
  struct stat directory {};
  if (::stat(directory_of(path).c_str(), &directory) != 0) return true;
  return (directory.st_mode & S_ISVTX) != 0 && (directory.st_mode & (S_IWOTH | S_IWGRP)) != 0;
}

// Another user's link or FIFO at the name in a shared sticky directory is a trap: the link would
// have the picture replace a file of this user's that it names, the FIFO would hand the picture
// to that user or wait for a reader forever. Refused before anything is opened; "" when the name
// may be written.
std::string planted_by_another_user(const std::string& path, const struct stat& found) {
  if (S_ISREG(found.st_mode) || S_ISDIR(found.st_mode) || found.st_uid == ::geteuid()) return "";
  if (!in_shared_sticky_directory(path)) return "";
  const char* what = S_ISLNK(found.st_mode)    ? "symbolic link"
                     : S_ISFIFO(found.st_mode) ? "FIFO"
                                               : "special file";
  return std::string("it is another user's ") + what +
         " in a shared sticky directory; remove it or name another output";
}

// A device, FIFO or terminal keeps its node: opened without creating or truncating anything.
std::string write_in_place(const std::string& path, std::string_view text, int extra_flags) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | extra_flags);
  if (fd < 0) return std::strerror(errno);
  std::string reason = write_all(fd, text);
  if (::close(fd) != 0 && reason.empty()) reason = std::strerror(errno);
  return reason;
}

// The file a link leads to, so that replacing it leaves the link in place; the descriptor links
// of /proc lead to a file another process holds open, which is written through instead.
bool resolve_link(const std::string& path, std::string& target) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return false;
  target = resolved;
  return !target.starts_with("/proc/");
}

// The file the name opens is the one standard output holds (the same device and inode), and
// standard output is open for writing: written through the descriptor the tool already holds,
// whatever the name (a link elsewhere, another link to the file, a bind mount). Reopening it would
// replace or truncate a file opened for appending, and reopening a pipe that another user made is
// refused.
bool names_standard_output(const std::string& path) {
  struct stat named {
  }, out{};
  const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
  return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY && ::stat(path.c_str(), &named) == 0 &&
         ::fstat(STDOUT_FILENO, &out) == 0 && named.st_dev == out.st_dev &&
         named.st_ino == out.st_ino;
}

// The temporary file while it exists, for a signal that ends the tool: its directory and name.
// Set and cleared only with the signals blocked, so the handler sees both or neither.
volatile sig_atomic_t temporary_directory = -1;
char temporary_name[NAME_MAX + 1];

// Every signal that ends the tool unless it is caught, other than the faults of the tool itself:
// Ctrl-C and Ctrl-\ at the terminal, a hangup, kill's default, a reader gone, the timers, the
// user signals and the resource limits.
constexpr int ending_signals[] = {SIGINT,  SIGQUIT, SIGTERM, SIGHUP,  SIGPIPE,   SIGALRM,
                                  SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};

extern "C" void remove_temporary_and_end(int signal_number) {
  if (temporary_directory >= 0) ::unlinkat(temporary_directory, temporary_name, 0);
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);  // delivered when the handler returns: the tool ends by this signal
}

sigset_t ending_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal_number : ending_signals)
    sigaddset(&set, signal_number);
  return set;
}

// While it lives, the ending signals remove the temporary file before they end the tool;
// a signal that was ignored on entry stays ignored. Between begin() and end() the temporary file
// exists; both run with the signals blocked.
class temporary_watch {
 public:
  temporary_watch() {
    block();
    struct sigaction handler {};
    handler.sa_handler = remove_temporary_and_end;
    sigemptyset(&handler.sa_mask);
    for (std::size_t i = 0; i < std::size(ending_signals); ++i) {
      ::sigaction(ending_signals[i], nullptr, &saved_[i]);
      if (saved_[i].sa_handler != SIG_IGN) ::sigaction(ending_signals[i], &handler, nullptr);
    }
  }
  ~temporary_watch() {
    block();
    temporary_directory = -1;
    for (std::size_t i = 0; i < std::size(ending_signals); ++i)
      ::sigaction(ending_signals[i], &saved_[i], nullptr);
    ::sigprocmask(SIG_SETMASK, &entry_mask_, nullptr);
  }
  temporary_watch(const temporary_watch&) = delete;
  temporary_watch& operator=(const temporary_watch&) = delete;

  // Called blocked, right after the file is made; lets the signals in.
  void begin(int directory, const char* name) {
    std::strcpy(temporary_name, name);
    temporary_directory = directory;
    ::sigprocmask(SIG_SETMASK, &entry_mask_, nullptr);
  }
  // The file is renamed or removed from here on: a signal no longer needs to remove it.
  void end() {
    block();
    temporary_directory = -1;
  }

 private:
  void block() {
    const sigset_t set = ending_signal_set();
    ::sigprocmask(SIG_BLOCK, &set, blocked_once_ ? nullptr : &entry_mask_);
    blocked_once_ = true;
  }
  sigset_t entry_mask_{};
  bool blocked_once_ = false;
  struct sigaction saved_[std::size(ending_signals)]{};
};

// Six letters or digits that another run of the tool is unlikely to pick.
void random_suffix(char* out) {
  static constexpr char letters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[6] = {};
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    unsigned long mixed =
        static_cast<unsigned long>(now.tv_nsec) ^ (static_cast<unsigned long>(::getpid()) << 20);
    for (unsigned char& b : bytes) {
      b = static_cast<unsigned char>(mixed);
      mixed = mixed * 6364136223846793005UL + 1442695040888963407UL;
      mixed ^= mixed >> 29;
    }
  }
  for (std::size_t i = 0; i < sizeof bytes; ++i)
    out[i] = letters[bytes[i] % (sizeof letters - 1)];
}

// The temporary name: the output's name and ".XXXXXX", the name cut short as far as needed to
// keep it within the directory's longest name. It is made relative to the directory, so it fits
// wherever the output's name fits, however long the path to it.
std::string temporary_name_for(const std::string& name, long longest) {
  constexpr std::size_t suffix = 7;
  const std::size_t room = longest > static_cast<long>(suffix) && longest <= NAME_MAX
                               ? static_cast<std::size_t>(longest) - suffix
                               : NAME_MAX - suffix;
  std::string temporary = name.substr(0, room) + ".XXXXXX";
  random_suffix(temporary.data() + temporary.size() - 6);
  return temporary;
}

// Who may use the file being replaced: its owner, group and mode, and its access ACL as the
// kernel stores it (empty when the mode says all). A new file gets the usual mode.
struct access_rights {
  bool replaces = false;
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = 0;
  std::string acl;
};

constexpr char ACCESS_ACL[] = "system.posix_acl_access";

// The ACL of path as it is stored, "" with no ACL beyond the mode or none on this file system;
// the reason when it cannot be read, since replacing the file would then drop it.
std::string read_access_acl(const std::string& path, std::string& acl) {
  acl.clear();
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t size = ::getxattr(path.c_str(), ACCESS_ACL, nullptr, 0);
    if (size < 0 && (errno == ENODATA || errno == ENOTSUP)) return "";
    if (size < 0) return std::strerror(errno);
    acl.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::getxattr(path.c_str(), ACCESS_ACL, acl.data(), acl.size());
    if (got >= 0) {
      acl.resize(static_cast<std::size_t>(got));
      return "";
    }
    if (errno != ERANGE) return std::strerror(errno);  // ERANGE: it grew meanwhile
  }
  return std::strerror(ERANGE);
}

std::string rights_of(int directory, const std::string& name, const std::string& path,
                      access_rights& rights) {
  struct stat old {};
  if (::fstatat(directory, name.c_str(), &old, 0) == 0 && S_ISREG(old.st_mode)) {
    rights = access_rights{true, old.st_uid, old.st_gid, old.st_mode & 0777, ""};
    return read_access_acl(path, rights.acl);
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  rights = access_rights{};
  rights.mode = 0666 & ~mask;
  return "";
}

// Takes every right of the owning group out of a stored ACL: its group entry, in the kernel's
// little-endian layout of a version and entries of tag, permissions and id.
void deny_owning_group(std::string& acl) {
  constexpr std::size_t HEADER = sizeof(posix_acl_xattr_header);
  constexpr std::size_t ENTRY = sizeof(posix_acl_xattr_entry);
  for (std::size_t at = HEADER; at + ENTRY <= acl.size(); at += ENTRY) {
    posix_acl_xattr_entry entry;
    std::memcpy(&entry, acl.data() + at, ENTRY);
    if (le16toh(entry.e_tag) != ACL_GROUP_OBJ) continue;
    entry.e_perm = htole16(0);
    std::memcpy(acl.data() + at, &entry, ENTRY);
  }
}

// Gives the new file the rights of the one it replaces, before it takes the name. The owner is
// kept where the tool may give the file away (run by root); the group wherever the tool may set
// it. A group that cannot be kept (in a set-group-ID directory the file would be the directory's)
// is given nothing, so no one reads the picture who could not read the file before.
std::string grant(int fd, access_rights rights) {
  if (!rights.replaces) return ::fchmod(fd, rights.mode) == 0 ? "" : std::strerror(errno);
  const bool group_kept = ::fchown(fd, rights.owner, rights.group) == 0 ||
                          ::fchown(fd, static_cast<uid_t>(-1), rights.group) == 0;
  if (!group_kept) {
    rights.mode &= ~static_cast<mode_t>(S_IRWXG);
    deny_owning_group(rights.acl);
  }
  if (::fchmod(fd, rights.mode) != 0) return std::strerror(errno);
  if (!rights.acl.empty() &&
      ::fsetxattr(fd, ACCESS_ACL, rights.acl.data(), rights.acl.size(), 0) != 0) {
    return std::string("its access control list cannot be kept: ") + std::strerror(errno);
  }
  return "";
}

// Makes a new temporary file beside name in the directory; returns its descriptor (or -1 with
// errno set) and its name in temporary.
int create_temporary(int directory, const std::string& name, std::string& temporary) {
  const long longest = ::fpathconf(directory, _PC_NAME_MAX);
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = temporary_name_for(name, longest);
    const int fd = ::openat(directory, temporary.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

std::string replace_in(int directory, const std::string& name, const std::string& path,
                       std::string_view text) {
  if (name.empty()) return std::strerror(EISDIR);
  access_rights rights;
  if (std::string reason = rights_of(directory, name, path, rights); !reason.empty())
    return "its access control list cannot be read: " + reason;
  temporary_watch watch;
  std::string temporary;
  const int fd = create_temporary(directory, name, temporary);
  if (fd < 0) return std::strerror(errno);
  watch.begin(directory, temporary.c_str());
  std::string reason;
  reason = grant(fd, rights);
  if (reason.empty()) reason = write_all(fd, text);
  if (::close(fd) != 0 && reason.empty()) reason = std::strerror(errno);
  watch.end();
  if (reason.empty() && ::renameat(directory, temporary.c_str(), directory, name.c_str()) != 0)
    reason = std::strerror(errno);
  if (!reason.empty()) ::unlinkat(directory, temporary.c_str(), 0);
  return reason;
}

}  // namespace

std::string replace_file(const std::string& path, std::string_view text) {
  const int directory = ::open(directory_of(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return std::strerror(errno);
  const std::size_t slash = path.rfind('/');
  const std::string reason =
      replace_in(directory, slash == std::string::npos ? path : path.substr(slash + 1), path, text);
  ::close(directory);
  return reason;
}

std::string write_output(const std::string& path, std::string_view text) {
  if (path == "-") return write_all(STDOUT_FILENO, text);
  if (const int fd = descriptor_named(path); fd >= 0) return write_all(fd, text);
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0) return replace_file(path, text);
  if (std::string refused = planted_by_another_user(path, link); !refused.empty()) return refused;
  if (names_standard_output(path)) return write_all(STDOUT_FILENO, text);
  if (S_ISREG(link.st_mode)) return replace_file(path, text);
  struct stat target {};
  if (S_ISLNK(link.st_mode) && ::stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode)) {
    std::string resolved;
    if (resolve_link(path, resolved)) return replace_file(resolved, text);
    return write_in_place(path, text, O_TRUNC);
  }
  return write_in_place(path, text, 0);
}

bool writes_to_standard_output(const std::string& path) {
  return path == "-" || descriptor_named(path) == STDOUT_FILENO || names_standard_output(path);
}

std::string absolute_name(const std::string& path) {
  if (path.starts_with('/')) return path;
  char directory[PATH_MAX];
  if (::getcwd(directory, sizeof directory) == nullptr) return path;
  std::string_view name = path;
  while (name.size() > 2 && name.starts_with("./")) {
    name.remove_prefix(2);
    while (name.starts_with('/'))
      name.remove_prefix(1);
  }
  return std::string(directory) + (std::string_view(directory) == "/" ? "" : "/") +
         std::string(name);
}

bool output_is_input(const std::string& output, const std::string& input) {
  struct stat in {
  }, out{};
  if (input.empty() || ::stat(input.c_str(), &in) != 0) return false;
  const int fd = output == "-" ? STDOUT_FILENO : descriptor_named(output);
  const int found = fd >= 0 ? ::fstat(fd, &out) : ::stat(output.c_str(), &out);
  return found == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

std::string read_file_prefix(const std::string& path, std::size_t limit, std::string& text) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  text.assign(limit, '\0');
  std::size_t filled = 0;
  std::string reason;
  while (filled < limit) {
    const ssize_t got = ::read(fd, text.data() + filled, limit - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) reason = std::strerror(errno);
    if (got <= 0) break;
    filled += static_cast<std::size_t>(got);
  }
  ::close(fd);
  text.resize(filled);
  return reason;
}

}  // namespace survey_map
