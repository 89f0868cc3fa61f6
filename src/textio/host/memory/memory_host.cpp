// memory_host.cpp — the in-memory host: standard streams, files and directories in strings.
#include "textio/host/memory/memory_host.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "textio/host/directory_listing.h"
#include "textio/host/posix/posix_host.h"

namespace textio {

namespace {
// The standard streams are the fixed handles 0, 1 and 2; opened files are numbered from
// next_handle_ (10 upward), so a file's handle never equals a stream's.
constexpr handle stdin_handle{0};
constexpr handle stdout_handle{1};
constexpr handle stderr_handle{2};
}  // namespace

// A closed input or output comes back as the null handle; standard error is given out in every
// case.
handle memory_platform::std_handle(std_stream s) {
  if (s == std_stream::input) return input_closed ? null_handle : stdin_handle;
  if (s == std_stream::output) return output_closed ? null_handle : stdout_handle;
  return stderr_handle;
}

// Only standard input and output can be terminals, each by its own flag; standard error and every
// opened file are never a console.
bool memory_platform::is_console(handle h) {
  return (h == stdin_handle && input_is_terminal) || (h == stdout_handle && output_is_terminal);
}

// Here a character device is exactly a console, so an opened file is never one.
bool memory_platform::is_character_device(handle h) {
  return is_console(h);
}

// Every handle but standard input, standard output included, is looked up among the open files; an
// unknown one fails as other, and a position at or past the end reads 0 bytes, the end of the
// file.
io_result memory_platform::read(handle h, void* buf, std::size_t n) {
  if (h != stdin_handle) {
    auto it = open_.find(h.value());
    if (it == open_.end()) return {0, failure::other};
    const std::string& data = files[it->second.path].data;
    const auto pos = static_cast<std::size_t>(it->second.position);
    const std::size_t take = pos >= data.size() ? 0 : std::min(n, data.size() - pos);
    std::memcpy(buf, data.data() + pos, take);
    it->second.position += static_cast<std::int64_t>(take);
    return {static_cast<std::int64_t>(take), failure::none};
  }
  // max_read splits standard input into short reads: with input "abcdef", max_read 4 and n 100,
  // three reads give 4, 2, then 0 bytes.
  const std::size_t take = std::min({n, max_read, input.size() - input_pos_});
  std::memcpy(buf, input.data() + input_pos_, take);
  input_pos_ += take;
  return {static_cast<std::int64_t>(take), failure::none};
}

// A line is whole when its bytes plus CR LF fit in n, which needs at least 2 bytes of room;
// otherwise n - 1 bytes of it come as typed. With input "ab\ncd": n 4 gives "ab\r\n" (4 bytes),
// while n 3 gives "ab" and the next call gives "\r\n".
io_result memory_platform::read_console(handle h, void* buf, std::size_t n) {
  if (h != stdin_handle || !input_is_terminal) return {0, failure::other};
  if (n < 2) return {0, failure::other};
  std::size_t end = input.find('\n', input_pos_);
  const bool whole_line = end != std::string::npos && end - input_pos_ < n - 1;
  const std::size_t take =
      whole_line ? end - input_pos_ : std::min(n - 1, input.size() - input_pos_);
  auto* bytes = static_cast<char*>(buf);
  std::memcpy(bytes, input.data() + input_pos_, take);
  input_pos_ += take;
  if (!whole_line) return {static_cast<std::int64_t>(take), failure::none};
  // The newline itself is consumed and given back as CR LF.
  ++input_pos_;
  bytes[take] = '\r';
  bytes[take + 1] = '\n';
  return {static_cast<std::int64_t>(take + 2), failure::none};
}

// Each write to standard output is also recorded by its size, so a test can see how the output was
// split into writes.
io_result memory_platform::write(handle h, const void* buf, std::size_t n) {
  const char* bytes = static_cast<const char*>(buf);
  if (h == stdout_handle) {
    output.append(bytes, n);
    output_writes.push_back(n);
    return {static_cast<std::int64_t>(n), failure::none};
  }
  if (h == stderr_handle) {
    error_output.append(bytes, n);
    return {static_cast<std::int64_t>(n), failure::none};
  }
  auto it = open_.find(h.value());
  if (it == open_.end()) return {0, failure::other};
  if (!it->second.writable) return {0, failure::other};
  std::string& data = files[it->second.path].data;
  const auto pos = static_cast<std::size_t>(it->second.position);
  // A position past the end fills the gap with NULs: "ab" at position 5 with "x" written becomes 6
  // bytes, bytes 2 to 4 being NUL.
  if (data.size() < pos + n) data.resize(pos + n, '\0');
  data.replace(pos, n, bytes, n);
  it->second.position += static_cast<std::int64_t>(n);
  return {static_cast<std::int64_t>(n), failure::none};
}

// Read-only and undeletable are checked before the lock, so a file that is both read-only and
// locked reports access_denied.
failure memory_platform::delete_file(const char* path) {
  auto it = files.find(path);
  if (it == files.end()) return failure::file_not_found;
  if (it->second.read_only || it->second.undeletable) return failure::access_denied;
  if (it->second.locked_elsewhere) return failure::sharing_violation;
  files.erase(it);
  return failure::none;
}

// Failures are chosen in this order: a listed missing-directory prefix, a file standing where a
// directory should be, then the file itself; only read_write_always creates a missing file.
open_result memory_platform::open_file(const char* path, open_mode mode) {
  const std::string p(path);
  for (const auto& [prefix, error] : missing_directories)
    if (p.rfind(prefix, 0) == 0) return {null_handle, error};
  if (file_on_the_way(p)) return {null_handle, failure::path_not_found};
  auto it = files.find(p);
  if (mode == open_mode::read_write_always) {
    if (it != files.end() && it->second.read_only) return {null_handle, failure::access_denied};
    if (it == files.end()) it = files.emplace(p, file{}).first;
  } else if (it == files.end()) {
    return {null_handle, failure::file_not_found};
  }
  // Like the host, the run's own file is held against other processes from the open.
  if (mode != open_mode::read_existing && it->second.locked_elsewhere)
    return {null_handle, failure::sharing_violation};
  // Handle numbers only grow and are never reused after a close.
  const std::intptr_t h = next_handle_++;
  open_[h] = open_file_state{p, 0, mode == open_mode::read_write_always};
  return {handle(h), failure::none};
}

// A file stands where a directory of the path should be.
bool memory_platform::file_on_the_way(const std::string& path) const {
  // Each prefix ending just before a '/' is tested, the search starting at 1 so a leading '/'
  // tests no empty prefix: "/a/b/c" tests "/a" and "/a/b".
  for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
    if (files.count(path.substr(0, at)) == 1) return true;
  return false;
}

// A position past the end is allowed; a later write fills the gap and a truncate extends the file
// with NULs.
failure memory_platform::seek(handle h, std::int64_t offset) {
  auto it = open_.find(h.value());
  if (it == open_.end()) return failure::other;
  if (offset < 0) return failure::other;
  it->second.position = offset;
  return failure::none;
}

failure memory_platform::truncate_at_position(handle h) {
  auto it = open_.find(h.value());
  if (it == open_.end()) return failure::other;
  if (!it->second.writable) return failure::other;
  std::string& data = files[it->second.path].data;
  data.resize(static_cast<std::size_t>(it->second.position), '\0');
  return failure::none;
}

io_result memory_platform::file_size(handle h) {
  auto it = open_.find(h.value());
  if (it == open_.end()) return {0, failure::other};
  return {static_cast<std::int64_t>(files[it->second.path].data.size()), failure::none};
}

// A second close of the same handle fails as other.
failure memory_platform::close(handle h) {
  return open_.erase(h.value()) == 1 ? failure::none : failure::other;
}

// The value and its NUL are copied only when the value is shorter than cap; the length comes back
// either way, so "abc" with cap 3 copies nothing and returns 3.
std::int64_t memory_platform::get_env(const char* name, char* buf, std::size_t cap) {
  auto it = environment.find(name);
  if (it == environment.end()) return -1;
  if (it->second.size() < cap) std::memcpy(buf, it->second.c_str(), it->second.size() + 1);
  return static_cast<std::int64_t>(it->second.size());
}

// As on a POSIX host, with this host's own environment and user: the program's "c:\temp\" is
// TMPDIR, else the user's private directory.
bool memory_platform::host_path(const char* program_directory, const char* program_name, char* out,
                                std::size_t cap) {
  // A missing TMPDIR goes on as a null pointer.
  const auto it = environment.find("TMPDIR");
  return posix_host_path(program_directory, program_name,
                         it == environment.end() ? nullptr : it->second.c_str(), user, out, cap);
}

// Throwing unwinds the in-process run back to whoever catches process_exit.
void memory_platform::exit_process(int code) {
  throw process_exit{code};
}

// Memory, begin_run and the path rules are those of the wrapped host platform.
void memory_platform::begin_run() {
  forwarding_platform::begin_run();
}

void* memory_platform::allocate(std::size_t bytes) {
  return forwarding_platform::allocate(bytes);
}

void memory_platform::release(void* block) {
  forwarding_platform::release(block);
}

char memory_platform::path_list_separator() {
  return forwarding_platform::path_list_separator();
}

bool memory_platform::join_path(const char* directory, std::size_t directory_length,
                                const char* name, char* out, std::size_t cap) {
  return forwarding_platform::join_path(directory, directory_length, name, out, cap);
}

// A directory is one made or named in `directories`, or one a file's path runs through.
bool memory_platform::is_directory(const std::string& path) const {
  // Any name beginning with path + '/' sorts at or after that string and before every other name
  // greater than it, so lower_bound's first hit decides: for "/d", the file "/d/x" is found while
  // "/d0" is never reached.
  if (directories.count(path) == 1) return true;
  const std::string below = path + '/';
  const auto holds = [&](const std::string& name) { return name.rfind(below, 0) == 0; };
  const auto file_below = files.lower_bound(below);
  if (file_below != files.end() && holds(file_below->first)) return true;
  const auto directory_below = directories.lower_bound(below);
  return directory_below != directories.end() && holds(*directory_below);
}

// A file at the path is path_not_found and nothing at it is file_not_found; a trailing '/' is
// added so that only names strictly below it match.
io_result memory_platform::list_directory(const char* path, char* out, std::size_t cap) {
  std::string directory(path);
  if (files.count(directory) == 1) return {0, failure::path_not_found};
  if (!is_directory(directory)) return {0, failure::file_not_found};
  if (directory.empty() || directory.back() != '/') directory += '/';
  std::map<std::string, directory_entry> entries;
  const auto add = [&](const std::string& name, bool is_file) {
    // Each name contributes its first component below the directory, and a deeper name makes that
    // component a directory: files "/d/a" and "/d/s/b" give a as a file and s as a directory.
    if (name.rfind(directory, 0) != 0 || name.size() == directory.size()) return;
    const std::string rest = name.substr(directory.size());
    const std::size_t slash = rest.find('/');
    const bool deeper = slash != std::string::npos;
    entries[rest.substr(0, slash)] =
        is_file && !deeper ? directory_entry::file : directory_entry::directory;
  };
  // Directories are added after files, so a name that is both is listed as a directory; the map
  // sorts the entries and keeps each name once.
  for (const auto& [name, f] : files)
    add(name, true);
  for (const std::string& name : directories)
    add(name, false);
  listing_builder listing(out, cap);
  for (const auto& [name, kind] : entries)
    listing.add(kind, name.c_str());
  return listing.result();
}

// The parent is not checked, and making a directory that is there already is no failure.
failure memory_platform::make_directory(const char* path) {
  if (files.count(path) == 1) return failure::file_exists;
  directories.insert(path);
  return failure::none;
}

}  // namespace textio
