// platform.h — the one door to the operating system, in three parts by what a host changes: the
// process (start, environment, memory, exit), the console (the standard streams) and the files.
// Each host implements each part in a file of its own (host/posix/, host/win32/) and maps its own
// error numbers into `failure` in one table there. Tests and benchmarks wrap the whole platform
// (forwarding_platform) to fail or observe any call.
#pragma once

#include <cstddef>
#include <cstdint>

namespace textio {

// An open file, device or standard stream; what it holds is the host's business (a descriptor, a
// HANDLE). A default-constructed handle is the null handle.
class handle {
 public:
  constexpr handle() = default;
  constexpr explicit handle(std::intptr_t value) : value_(value) {}
  constexpr std::intptr_t value() const { return value_; }
  constexpr bool is_null() const { return value_ == null_value; }
  friend constexpr bool operator==(handle, handle) = default;

 private:
  static constexpr std::intptr_t null_value = -1;
  std::intptr_t value_ = null_value;
};
inline constexpr handle null_handle{};

enum class std_stream { input, output, error };

// The few outcomes of a host call that the run tells apart; everything else is `other`.
enum class failure {
  none,
  file_not_found,          // the name does not exist
  path_not_found,          // a directory on the way does not exist
  access_denied,           // permissions, a read-only file, a symbolic link where none may be,
                           // or what is not safe to write: a FIFO, a socket, a planted file
  sharing_violation,       // the file is held by another process (share mode, or its lock)
  write_protected,         // the medium is read-only: the open may be retried for reading only
  file_exists,             // the open needed a name that does not exist yet
  no_more_search_handles,  // no handle left: ERROR_NO_MORE_SEARCH_HANDLES (113), EMFILE, ENFILE
  disk_full,               // no space, or a size limit
  broken_pipe,             // the reader of a pipe or socket went away
  no_memory,
  lock_failed,  // a lock could not be taken for any reason but "held elsewhere"
  other,
};

// count is meaningful when error is failure::none.
struct io_result {
  std::int64_t count;
  failure error;
};

enum class open_mode {
  read_write_always,  // open if present, else create; never shared with another process
  read_only_always,   // the same, for reading only (the write-protected retry)
  read_existing,      // an existing file for reading, shared (the message file)
};

struct open_result {
  handle h;
  failure error;
};

// What hosts change is split three ways, so that a host differing in one part reuses the others
// (a host with a console of its own keeps the POSIX files): the process, the console and the
// files. `platform` is all three at once, as the run sees its host; host_of_parts.h builds one from
// three parts.

// The process: its start, the environment, raw memory and the exit.
class process_port {
 public:
  virtual ~process_port() = default;

  // Called once before the program's first statement: what the host needs so that every later
  // failure comes back from a call instead of ending the process (signals and the like).
  virtual void begin_run() = 0;

  // Length of the variable's value (copied, NUL-terminated, when it is shorter than cap), or -1
  // when the variable is not set.
  virtual std::int64_t get_env(const char* name, char* buf, std::size_t cap) = 0;

  // Raw memory for connections and buffers; nullptr when there is none. Never throws.
  virtual void* allocate(std::size_t bytes) = 0;
  virtual void release(void* block) = 0;

  [[noreturn]] virtual void exit_process(int code) = 0;
};

// The console: the standard streams, whether one is a console a person types at, and their reads
// and writes.
class console_port {
 public:
  virtual ~console_port() = default;

  // A closed or missing standard stream is the null handle.
  virtual handle std_handle(std_stream s) = 0;
  // An interactive console: read with read_console, and the pause waits on it.
  virtual bool is_console(handle h) = 0;

  // Plain block read; 0 bytes is the end of the input. Waits for input when there is none yet.
  virtual io_result read(handle h, void* buf, std::size_t n) = 0;
  // One line typed at the console, delivered as its bytes followed by CR LF (a line ended by an
  // end-of-input key without a newline comes as typed); 0 bytes is the end of the input.
  virtual io_result read_console(handle h, void* buf, std::size_t n) = 0;
  virtual io_result write(handle h, const void* buf, std::size_t n) = 0;
};

// The files: open (the exclusive create and the lock included), delete, size, seek, read, write
// and close, and the host's rules for the names of files.
class file_port {
 public:
  virtual ~file_port() = default;

  virtual failure delete_file(const char* path) = 0;
  virtual open_result open_file(const char* path, open_mode mode) = 0;
  // A device (the null device, a terminal) opened as a file.
  virtual bool is_character_device(handle h) = 0;
  virtual failure seek(handle h, std::int64_t offset) = 0;  // from the start
  virtual failure truncate_at_position(handle h) = 0;       // cut the file at its position
  virtual io_result file_size(handle h) = 0;
  // Plain block read and write; 0 bytes read is the end of the file.
  virtual io_result read(handle h, void* buf, std::size_t n) = 0;
  virtual io_result write(handle h, const void* buf, std::size_t n) = 0;
  virtual failure close(handle h) = 0;

  // Where a file the program names lives on this host. A name in program_directory (the
  // program's own absolute directory, any case, such as "c:\temp\") is the host's to place.
  // Writes a NUL-terminated path; false when it does not fit.
  virtual bool host_path(const char* program_directory, const char* program_name, char* out,
                         std::size_t cap) = 0;
  // The character between the entries of the search path (PATH).
  virtual char path_list_separator() = 0;
  // Joins a search-path entry and a file name; false when the result does not fit.
  virtual bool join_path(const char* directory, std::size_t directory_length, const char* name,
                         char* out, std::size_t cap) = 0;
};

// The host as the run reaches it. A read or write goes to the console for a standard stream and
// to the files for anything else; one declaration here serves both.
class platform : public process_port, public console_port, public file_port {
 public:
  io_result read(handle h, void* buf, std::size_t n) override = 0;
  io_result write(handle h, const void* buf, std::size_t n) override = 0;
};

// The host's own platform (POSIX or Win32, chosen by the build).
platform& host_platform();

}  // namespace textio
