// output_file.cpp — a temporary file in the target's own directory, so the rename stays on one
// file system and is atomic.
#include "map/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
