// platform_double.cpp — the in-memory host and the fault-injecting wrapper.
#include "platform_double.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace textio {

namespace {
// Standard streams take 0, 1 and 2, while opened files are numbered from next_handle_ (10 at the
// start), so a file handle never collides with a stream.
constexpr handle stdin_handle = 0;
constexpr handle stdout_handle = 1;
constexpr handle stderr_handle = 2;
}  // namespace

// Only input and output can be marked closed; standard error is always handle 2.
handle memory_platform::std_handle(std_stream s) {
  if (s == std_stream::input) return input_closed ? null_handle : stdin_handle;
  if (s == std_stream::output) return output_closed ? null_handle : stdout_handle;
  return stderr_handle;
}

// Only handles 0 and 1 can be terminals, so standard error and every file answer false here and in
// is_character_device.
bool memory_platform::is_terminal(handle h) {
  return (h == stdin_handle && input_is_terminal) || (h == stdout_handle && output_is_terminal);
}

bool memory_platform::is_character_device(handle h) {
  return is_terminal(h);
}

// Any handle but standard input is looked up among open files; handles 1 and 2 are not there, so
// reading them gives EBADF.
io_result memory_platform::read(handle h, void* buf, std::size_t n) {
  if (h != stdin_handle) {
    auto it = open_.find(h);
    if (it == open_.end()) return {0, EBADF};
    const std::string& data = files[it->second.path].data;
    const auto pos = static_cast<std::size_t>(it->second.position);
    // A position at or past the end reads 0 bytes, the end, not an error: data of 5 bytes at
    // position 3 with n 10 gives 2 bytes and leaves position 5.
    const std::size_t take = pos >= data.size() ? 0 : std::min(n, data.size() - pos);
    std::memcpy(buf, data.data() + pos, take);
    it->second.position += static_cast<std::int64_t>(take);
    return {static_cast<std::int64_t>(take), 0};
  }
  // max_read splits standard input into short blocks: input "abcdef" with max_read 4 reads 4, then
  // 2, then 0.
  const std::size_t take = std::min({n, max_read, input.size() - input_pos_});
  std::memcpy(buf, input.data() + input_pos_, take);
  input_pos_ += take;
  return {static_cast<std::int64_t>(take), 0};
}

// Mirrors a terminal: a line that fits comes back with its LF as CR LF; otherwise up to n - 1
// bytes come without a line end, as a long line or a last line without a newline would.
io_result memory_platform::read_console(handle h, void* buf, std::size_t n) {
  if (h != stdin_handle || !input_is_terminal) return {0, EINVAL};
  if (n < 2) return {0, EINVAL};
  std::size_t end = input.find('\n', input_pos_);
  // The line's bytes plus CR LF must fit in n, so a line of exactly n - 1 bytes is split: "abc\n"
  // with n 4 reads "abc", then "\r\n" alone.
  const bool whole_line = end != std::string::npos && end - input_pos_ < n - 1;
  const std::size_t take =
      whole_line ? end - input_pos_ : std::min(n - 1, input.size() - input_pos_);
  auto* bytes = static_cast<char*>(buf);
  std::memcpy(bytes, input.data() + input_pos_, take);
  input_pos_ += take;
  if (!whole_line) return {static_cast<std::int64_t>(take), 0};
  // Consumes the LF itself, which the CR LF written below stands for.
  ++input_pos_;
  bytes[take] = '\r';
  bytes[take + 1] = '\n';
  return {static_cast<std::int64_t>(take + 2), 0};
}

// Each write to standard output is recorded by size, so a test can see how the output was split.
io_result memory_platform::write(handle h, const void* buf, std::size_t n) {
  const char* bytes = static_cast<const char*>(buf);
  if (h == stdout_handle) {
    output.append(bytes, n);
    output_writes.push_back(n);
    return {static_cast<std::int64_t>(n), 0};
  }
  if (h == stderr_handle) {
    error_output.append(bytes, n);
    return {static_cast<std::int64_t>(n), 0};
  }
  auto it = open_.find(h);
  if (it == open_.end()) return {0, EBADF};
  if (!it->second.writable) return {0, EBADF};
  std::string& data = files[it->second.path].data;
  const auto pos = static_cast<std::size_t>(it->second.position);
  // Writing past the end fills the gap with NULs: 2 bytes at position 8 of a 5-byte file make 10
  // bytes, with 5 to 7 zero.
  if (data.size() < pos + n) data.resize(pos + n, '\0');
  data.replace(pos, n, bytes, n);
  it->second.position += static_cast<std::int64_t>(n);
  return {static_cast<std::int64_t>(n), 0};
}

// The read-only check comes before the lock, so a read-only locked file still gives EACCES.
int memory_platform::delete_file(const char* path) {
  auto it = files.find(path);
  if (it == files.end()) return ENOENT;
  if (it->second.read_only) return EACCES;
  if (it->second.locked_elsewhere) return 0;  // unlink ignores advisory locks
  files.erase(it);
  return 0;
}

open_result memory_platform::open_file(const char* path, open_mode mode) {
  const std::string p(path);
  // A path under a listed prefix fails with that prefix's errno before any file is looked up, even
  // in create mode.
  for (const auto& [prefix, error] : missing_directories)
    if (p.rfind(prefix, 0) == 0) return {null_handle, error};
  auto it = files.find(p);
  // Create mode keeps an existing file's data and starts at position 0; only it yields a writable
  // handle.
  if (mode == open_mode::read_write_create) {
    if (it != files.end() && it->second.read_only) return {null_handle, EACCES};
    if (it == files.end()) files[p] = file{};
  } else if (it == files.end()) {
    return {null_handle, ENOENT};
  }
  // Handle numbers only grow, so a closed handle is never handed out again.
  const handle h = next_handle_++;
  open_[h] = open_file_state{p, 0, mode == open_mode::read_write_create};
  return {h, 0};
}

int memory_platform::lock_exclusive(handle h) {
  auto it = open_.find(h);
  if (it == open_.end()) return EBADF;
  return files[it->second.path].locked_elsewhere ? EWOULDBLOCK : 0;
}

int memory_platform::seek(handle h, std::int64_t offset) {
  auto it = open_.find(h);
  if (it == open_.end()) return EBADF;
  if (offset < 0) return EINVAL;
  it->second.position = offset;
  return 0;
}

int memory_platform::truncate_at_position(handle h) {
  auto it = open_.find(h);
  if (it == open_.end()) return EBADF;
  if (!it->second.writable) return EINVAL;
  std::string& data = files[it->second.path].data;
  data.resize(static_cast<std::size_t>(it->second.position), '\0');
  return 0;
}

io_result memory_platform::file_size(handle h) {
  auto it = open_.find(h);
  if (it == open_.end()) return {0, EBADF};
  return {static_cast<std::int64_t>(files[it->second.path].data.size()), 0};
}

int memory_platform::close(handle h) {
  return open_.erase(h) == 1 ? 0 : EBADF;
}

// The length is returned even when nothing is copied: value "abc" with cap 3 copies nothing and
// returns 3.
std::int64_t memory_platform::get_env(const char* name, char* buf, std::size_t cap) {
  auto it = environment.find(name);
  if (it == environment.end()) return -1;
  if (it->second.size() < cap) std::memcpy(buf, it->second.c_str(), it->second.size() + 1);
  return static_cast<std::int64_t>(it->second.size());
}

// Throwing lets an in-process run unwind to the test's catch of process_exit.
void memory_platform::exit_process(int code) {
  throw process_exit{code};
}

// Every call counts, failed ones included, from 1; fail_at 0 therefore never fails anything.
bool fault_platform::failing(const char* name) {
  calls.emplace_back(name);
  return static_cast<long>(calls.size()) == fail_at;
}

handle fault_platform::std_handle(std_stream s) {
  return failing("std_handle") ? null_handle : inner_.std_handle(s);
}
bool fault_platform::is_terminal(handle h) {
  return failing("is_terminal") ? false : inner_.is_terminal(h);
}
bool fault_platform::is_character_device(handle h) {
  return failing("is_character_device") ? false : inner_.is_character_device(h);
}
io_result fault_platform::read(handle h, void* buf, std::size_t n) {
  return failing("read") ? io_result{0, fail_errno} : inner_.read(h, buf, n);
}
io_result fault_platform::read_console(handle h, void* buf, std::size_t n) {
  return failing("read_console") ? io_result{0, fail_errno} : inner_.read_console(h, buf, n);
}
// short_at is checked against the count that already includes this write; when fail_at names the
// same call, the failure wins, and an empty write is never shortened.
io_result fault_platform::write(handle h, const void* buf, std::size_t n) {
  if (failing("write")) return {0, fail_errno};
  if (static_cast<long>(calls.size()) == short_at && n > 0) return inner_.write(h, buf, n - 1);
  return inner_.write(h, buf, n);
}
int fault_platform::delete_file(const char* path) {
  return failing("delete_file") ? fail_errno : inner_.delete_file(path);
}
open_result fault_platform::open_file(const char* path, open_mode mode) {
  return failing("open_file") ? open_result{null_handle, fail_errno} : inner_.open_file(path, mode);
}
int fault_platform::lock_exclusive(handle h) {
  return failing("lock_exclusive") ? fail_errno : inner_.lock_exclusive(h);
}
int fault_platform::seek(handle h, std::int64_t offset) {
  return failing("seek") ? fail_errno : inner_.seek(h, offset);
}
int fault_platform::truncate_at_position(handle h) {
  return failing("truncate_at_position") ? fail_errno : inner_.truncate_at_position(h);
}
io_result fault_platform::file_size(handle h) {
  return failing("file_size") ? io_result{0, fail_errno} : inner_.file_size(h);
}
int fault_platform::close(handle h) {
  if (failing("close")) {
    inner_.close(h);  // the handle is gone either way, as after a failed close on the host
    return fail_errno;
  }
  return inner_.close(h);
}
std::int64_t fault_platform::get_env(const char* name, char* buf, std::size_t cap) {
  return failing("get_env") ? -1 : inner_.get_env(name, buf, cap);
}
// Recorded in calls but never checked against fail_at, so exit cannot be made to fail.
void fault_platform::exit_process(int code) {
  calls.emplace_back("exit_process");
  inner_.exit_process(code);
  __builtin_unreachable();  // the inner platform's exit never comes back
}

}  // namespace textio
