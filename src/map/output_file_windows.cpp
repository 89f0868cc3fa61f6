// output_file_windows.cpp — the Windows form of output_file.cpp: files opened in binary mode, so
// the picture is the same bytes as on any other host; a file is replaced by MoveFileEx, which
// replaces in one step on one volume; a file is known by its volume and index, the Windows
// counterpart of device and inode.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "map/output_file.h"

namespace survey_map {

namespace {

std::string write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(text.size(), 1u << 30));
    const int written = ::_write(fd, text.data(), chunk);
    if (written <= 0) return std::strerror(written < 0 ? errno : EIO);
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return "";
}

std::string system_reason(DWORD code) {
  char text[256];
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, code, 0, text, sizeof text, nullptr);
  std::string reason(text, length);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                             reason.back() == ' ' || reason.back() == '.'))
    reason.pop_back();
  return reason.empty() ? "error " + std::to_string(code) : reason;
}

struct file_identity {
  DWORD volume = 0, high = 0, low = 0;
};

bool identify(HANDLE handle, file_identity& id) {
  BY_HANDLE_FILE_INFORMATION info;
  if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info)) return false;
  id = file_identity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  return true;
}

bool identify(const std::string& path, file_identity& id) {
  const HANDLE handle =
      CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  const bool known = identify(handle, id);
  if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  return known;
}

// A device (NUL, CON, COM1, in any case, with or without a colon) or a pipe: what the name opens
// is not a file on a disk, and a temporary name beside it would name the same device, never a new
// file. Opening a device for writing has no effect of its own; the handle, when it is one, is
// the one to write through.
HANDLE open_if_device(const std::string& path, DWORD& failure) {
  const HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  failure = handle == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
  if (handle == INVALID_HANDLE_VALUE) return handle;
  const DWORD type = GetFileType(handle);
  if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) return handle;
  CloseHandle(handle);
  return INVALID_HANDLE_VALUE;
}

// The system's full name of a device is \\.\NAME, whatever the name it was given.
std::string full_name(const std::string& path) {
  char full[MAX_PATH];
  const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  return length == 0 || length >= sizeof full ? path : std::string(full, length);
}

bool names_a_device(const std::string& path) {
  return full_name(path).starts_with("\\\\.\\");
}

std::string write_to_device(HANDLE device, std::string_view text) {
  std::string reason;
  while (!text.empty() && reason.empty()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 30));
    if (!WriteFile(device, text.data(), chunk, &written, nullptr) || written == 0)
      reason = system_reason(GetLastError());
    text.remove_prefix(written);
  }
  if (!CloseHandle(device) && reason.empty()) reason = system_reason(GetLastError());
  return reason;
}

}  // namespace

std::string replace_file(const std::string& path, std::string_view text) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::vector<char> temporary(path.begin(), path.end());
    for (char c : std::string_view(".XXXXXX"))
      temporary.push_back(c);
    temporary.push_back('\0');
    if (_mktemp_s(temporary.data(), temporary.size()) != 0) return std::strerror(errno);
    const int fd =
        ::_open(temporary.data(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return std::strerror(errno);
    std::string reason = write_all(fd, text);
    if (::_close(fd) != 0 && reason.empty()) reason = std::strerror(errno);
    if (reason.empty() && !MoveFileExA(temporary.data(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      reason = system_reason(GetLastError());
    }
    if (!reason.empty()) ::_unlink(temporary.data());
    return reason;
  }
  return "no free name for a temporary file";
}

std::string write_output(const std::string& path, std::string_view text) {
  if (path == "-") {
    ::_setmode(1, _O_BINARY);
    return write_all(1, text);
  }
  DWORD failure = ERROR_SUCCESS;
  if (const HANDLE device = open_if_device(path, failure); device != INVALID_HANDLE_VALUE)
    return write_to_device(device, text);
  // A device that cannot be opened (CON without a console) is no reason to make a file.
  if (names_a_device(path)) return system_reason(failure);
  return replace_file(path, text);
}

bool writes_to_standard_output(const std::string& path) {
  return path == "-";
}

// A device's full name says no more than the name it was given.
std::string absolute_name(const std::string& path) {
  return names_a_device(path) ? path : full_name(path);
}

bool output_is_input(const std::string& output, const std::string& input) {
  file_identity in, out;
  if (input.empty() || !identify(input, in)) return false;
  const bool known =
      output == "-" ? identify(GetStdHandle(STD_OUTPUT_HANDLE), out) : identify(output, out);
  return known && in.volume == out.volume && in.high == out.high && in.low == out.low;
}

std::string read_file_prefix(const std::string& path, std::size_t limit, std::string& text) {
  const int fd = ::_open(path.c_str(), _O_RDONLY | _O_BINARY);
  if (fd < 0) return std::strerror(errno);
  text.assign(limit, '\0');
  std::size_t filled = 0;
  std::string reason;
  while (filled < limit) {
    const int got = ::_read(fd, text.data() + filled,
                            static_cast<unsigned>(std::min<std::size_t>(limit - filled, 1u << 30)));
    if (got < 0) reason = std::strerror(errno);
    if (got <= 0) break;
    filled += static_cast<std::size_t>(got);
  }
  ::_close(fd);
  text.resize(filled);
  return reason;
}

}  // namespace survey_map
