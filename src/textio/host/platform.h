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
// HANDLE). A default-constructed handle is the null handle. A handle also knows the part of the
// host that gave it out, so that a read or write goes back to that part; two handles are the same
// when their values are.
enum class port_part : std::uint8_t { files, console };

class handle {
 public:
  constexpr handle() = default;
  constexpr explicit handle(std::intptr_t value, port_part part = port_part::files)
      : value_(value), part_(part) {}
  constexpr std::intptr_t value() const { return value_; }
  constexpr port_part part() const { return part_; }
  constexpr bool is_null() const { return value_ == null_value; }
  friend constexpr bool operator==(handle a, handle b) { return a.value_ == b.value_; }

 private:
  static constexpr std::intptr_t null_value = -1;
  std::intptr_t value_ = null_value;
  port_part part_ = port_part::files;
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

// The kind of an entry list_directory names, as the first byte of the entry. A link is never
// followed: it is some other kind of entry.
enum class directory_entry : char { directory = 'd', file = 'f', other = 'o' };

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
// (a host with a console of its own keeps the POSIX files): the process (its start, the
// environment, raw memory and the exit), the console (the standard streams, whether one is a
// console a person types at, their reads and writes) and the files. Each part declares its rows of
// port_calls.def. `platform` is all three at once, as the run sees its host; host_of_parts.h
// builds one from three parts.

// Whether a part (first name) declares a row of the given part (second name): a stream's read and
// write are declared by both the console and the files.
// Whether a call comes back: the attribute it is declared with, the word that hands on its answer
// and what follows that.
#define TEXTIO_ATTRIBUTES_returns
#define TEXTIO_ATTRIBUTES_never_returns [[noreturn]]
#define TEXTIO_RETURN_returns return
#define TEXTIO_RETURN_never_returns
#define TEXTIO_AFTER_returns
#define TEXTIO_AFTER_never_returns __builtin_unreachable();

#define TEXTIO_PART_process_process(declaration) declaration
#define TEXTIO_PART_process_console(declaration)
#define TEXTIO_PART_process_stream(declaration)
#define TEXTIO_PART_process_files(declaration)
#define TEXTIO_PART_console_process(declaration)
#define TEXTIO_PART_console_console(declaration) declaration
#define TEXTIO_PART_console_stream(declaration) declaration
#define TEXTIO_PART_console_files(declaration)
#define TEXTIO_PART_files_process(declaration)
#define TEXTIO_PART_files_console(declaration)
#define TEXTIO_PART_files_stream(declaration) declaration
#define TEXTIO_PART_files_files(declaration) declaration

// begin_run is called once before the program's first statement: what the host needs so that
// every later failure comes back from a call instead of ending the process (signals and the like).
// get_env gives the length of the variable's value (copied, NUL-terminated, when it is shorter
// than cap), or -1 when the variable is not set. allocate gives raw memory for connections and
// buffers, or nullptr when there is none; it never throws.
class process_port {
 public:
  virtual ~process_port() = default;
#define PORT_CALL(part, returns, result, name, parameters, ...) \
  TEXTIO_PART_process_##part(TEXTIO_ATTRIBUTES_##returns virtual result name parameters = 0;)
#include "textio/host/port_calls.def"
#undef PORT_CALL
};

// A closed or missing standard stream is the null handle. An interactive console (is_console) is
// read with read_console, and the pause waits on it. A plain read waits for input when there is
// none yet; 0 bytes is the end of the input. read_console gives one line typed at the console as
// its bytes followed by CR LF (a line ended by an end-of-input key without a newline comes as
// typed).
class console_port {
 public:
  virtual ~console_port() = default;
#define PORT_CALL(part, returns, result, name, parameters, ...) \
  TEXTIO_PART_console_##part(TEXTIO_ATTRIBUTES_##returns virtual result name parameters = 0;)
#include "textio/host/port_calls.def"
#undef PORT_CALL
};

// A device (the null device, a terminal) opened as a file is a character device. seek goes from
// the start; truncate_at_position cuts the file at its position; 0 bytes read is the end of the
// file. host_path says where a file the program names lives on this host: a name in
// program_directory (the program's own absolute directory, any case, such as "c:\temp\") is
// the host's to place; it writes a NUL-terminated path, false when it does not fit.
// path_list_separator is the character between the entries of the search path (PATH); join_path
// joins an entry and a file name, false when the result does not fit.
// list_directory writes one entry after another, each its kind (directory_entry) and its name,
// NUL-terminated, without "." and ".."; its count is the bytes the whole listing takes, so a
// count above cap means only a prefix was written and a larger room is needed. make_directory
// makes one directory; one that is there already is no failure, anything else at the name is
// file_exists.
class file_port {
 public:
  virtual ~file_port() = default;
#define PORT_CALL(part, returns, result, name, parameters, ...) \
  TEXTIO_PART_files_##part(TEXTIO_ATTRIBUTES_##returns virtual result name parameters = 0;)
#include "textio/host/port_calls.def"
#undef PORT_CALL
};

// The host as the run reaches it. A read or write goes to the part that gave out its handle; one
// declaration here serves both.
class platform : public process_port, public console_port, public file_port {
 public:
  io_result read(handle h, void* buf, std::size_t n) override = 0;
  io_result write(handle h, const void* buf, std::size_t n) override = 0;
};

// The host's own platform (POSIX or Win32, chosen by the build).
platform& host_platform();

}  // namespace textio
