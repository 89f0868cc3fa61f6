// units.h — unit connections: what a connected unit is (name, handle, modes) and where it is
// (buffer, columns, lines), the list of connections, and the writing out of a buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/base/run_settings.h"
#include "textio/base/status.h"
#include "textio/host/platform.h"

namespace textio {

inline constexpr std::size_t default_buffer_size = 8192;
inline constexpr std::size_t device_file_buffer_size = 256;
inline constexpr std::uint16_t default_line_width = 80;

// Unit designations of the console units; no numbered unit (0 to 32767) can take them.
inline constexpr std::int32_t console_output_unit = -1;
inline constexpr std::int32_t console_input_unit = -2;

enum class record_end_mode { immediate, deferred };
enum class advance_state { none, requested, armed };
enum class last_operation { none, read, write };

// Fixed for the life of the connection once it is made.
struct connection_identity {
  std::int32_t unit = 0;
  char name[264] = {};  // trimmed, NUL-terminated
  handle os_handle = null_handle;
  record_end_mode mode = record_end_mode::immediate;
  bool device = false;       // written out after every record, never positioned, never closed
  bool interactive = false;  // a console unit whose handle is the host's console
  bool read_only = false;    // connected for reading only: every output statement fails
  std::uint16_t line_width = default_line_width;
};

// Changes as records are written and read.
struct connection_position {
  // buffer
  char* buffer = nullptr;  // from the platform's memory, given back when the connection goes
  std::size_t capacity = 0;
  std::size_t fill = 0;        // bytes held (output) or bytes available (input)
  std::size_t read_index = 0;  // next byte to take (input)
  bool dirty = false;
  std::int64_t origin = 0;  // file offset of the buffer's first byte
  bool cut_pending = true;  // the first write after the open cuts the file off there
  last_operation last = last_operation::none;

  // output records
  std::int32_t column = 0;
  bool control_pending = true;
  advance_state advance_mark = advance_state::none;
  std::int32_t record_number = 0;  // records begun on the unit, for reports

  // input lines
  std::int32_t line_number = 0;
  std::int32_t input_column = 0;
  bool at_line_end = false;
  bool line_start = true;
  bool input_ended = false;
};

struct unit_connection {
  connection_identity id;
  connection_position at;
  bool failed = false;  // an open or close failed: held for the report, answers to no unit
  unit_connection* next = nullptr;
};

// All connections, the most recently connected first.
struct unit_list {
  unit_connection* head = nullptr;
};

// The longest host path of a file the program names, with its terminating NUL.
inline constexpr std::size_t host_path_capacity = 4096;

// The part of a run the units work on: the host and the settings the run was built with, the
// connections, the unit the report names, and the room where an open builds the host path of its
// file (too large for the stack of a run that needs no more stack than a plain C program). Every
// layer above takes it, or a run built on it, as an argument.
struct unit_table {
  unit_table(platform& run_host, const runtime_settings& run_settings)
      : host(&run_host), settings(run_settings) {}
  unit_table(const unit_table&) = delete;
  unit_table& operator=(const unit_table&) = delete;

  platform& os() { return *host; }

  platform* host;
  runtime_settings settings;
  unit_list list;
  // What the statement in progress, or the last one (an open, a close and a stop included),
  // works on: the unit a report names, also after that statement has ended.
  unit_connection* statement_unit = nullptr;
  char host_path[host_path_capacity] = {};
};

// Allocates a connection with a buffer of the given capacity and puts it at the head of the
// list; nullptr when memory runs out.
unit_connection* connect_unit(unit_table& units, std::int32_t unit, std::size_t buffer_capacity);
// The live (not failed) connection of a unit, or nullptr.
unit_connection* find_unit(unit_table& units, std::int32_t unit);
// Gives the buffer back to the platform's memory; the connection then holds no bytes.
void give_back_buffer(unit_table& units, unit_connection& c);
// Takes a connection off the list and frees it.
void disconnect_unit(unit_table& units, unit_connection* c);

// Writes the filled part of the buffer at the buffer's origin (not positioned for a device)
// with one write and empties the buffer. 0x4079 for a failed positioning, 0x487C for a failed
// or short write.
status write_out_buffer(unit_table& units, unit_connection& c);

// Run by every output statement before its first byte: a unit connected for reading only fails
// with 0x487C; the first write after the open cuts a longer file off at the write position
// (0x005E when that fails).
status prepare_for_write(unit_table& units, unit_connection& c);

// Appends one byte to an output buffer, writing the buffer out first when it is full.
status append_byte(unit_table& units, unit_connection& c, char byte);

// Makes a console connection at the head of the list: console_output_unit is "STDOUT" (deferred
// line end), console_input_unit is "STDIN". Both are devices; interactive when the handle is a
// console. 0x4088 for a null standard handle (out is then a failed connection, held for the
// report), 0x004F when memory runs out.
status connect_console(unit_table& units, std::int32_t unit, unit_connection*& out);

// Frees every connection (at the end of a run).
void disconnect_all_units(unit_table& units);

}  // namespace textio
