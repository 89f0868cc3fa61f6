// output_file.cpp — a temporary file in the target's own directory, so the rename stays on one
// file system and is atomic; outputs that are not regular files are written where they are.
#include "map/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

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

// mkstemp creates the file for its owner only; a picture gets the usual permissions.
void usual_permissions(int fd) {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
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
// of /proc (such as /dev/stdout) lead to a file another process holds open, which is written
// through instead.
bool resolve_link(const std::string& path, std::string& target) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return false;
  target = resolved;
  return !target.starts_with("/proc/");
}

// Standard output under another name (/dev/stdout, /proc/self/fd/1): written through the
// descriptor the tool already holds, since reopening a pipe that another user made is refused.
bool names_standard_output(const std::string& path) {
  struct stat named {
  }, out{};
  return ::stat(path.c_str(), &named) == 0 && ::fstat(STDOUT_FILENO, &out) == 0 &&
         named.st_dev == out.st_dev && named.st_ino == out.st_ino;
}

}  // namespace

std::string replace_file(const std::string& path, std::string_view text) {
  std::vector<char> temporary(path.begin(), path.end());
  for (char c : std::string_view(".XXXXXX"))
    temporary.push_back(c);
  temporary.push_back('\0');
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return std::strerror(errno);
  usual_permissions(fd);
  std::string reason = write_all(fd, text);
  if (::close(fd) != 0 && reason.empty()) reason = std::strerror(errno);
  if (reason.empty() && ::rename(temporary.data(), path.c_str()) != 0)
    reason = std::strerror(errno);
  if (!reason.empty()) ::unlink(temporary.data());
  return reason;
}

std::string write_output(const std::string& path, std::string_view text) {
  if (path == "-") return write_all(STDOUT_FILENO, text);
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0) return replace_file(path, text);
  if (S_ISREG(link.st_mode)) return replace_file(path, text);
  struct stat target {};
  if (S_ISLNK(link.st_mode) && ::stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode)) {
    std::string resolved;
    if (resolve_link(path, resolved)) return replace_file(resolved, text);
    return write_in_place(path, text, O_TRUNC);
  }
  if (names_standard_output(path)) return write_all(STDOUT_FILENO, text);
  return write_in_place(path, text, 0);
}

bool output_is_input(const std::string& output, const std::string& input) {
  struct stat in {
  }, out{};
  if (input.empty() || ::stat(input.c_str(), &in) != 0) return false;
  const int found = output == "-" ? ::fstat(STDOUT_FILENO, &out) : ::stat(output.c_str(), &out);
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
