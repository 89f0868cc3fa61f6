// units.cpp — the list of unit connections and the writing out of their buffers.
#include "textio/units/units.h"

#include <cstring>
#include <new>

namespace textio {

// Builds the connection in memory from the platform and constructs it in place; when the buffer
// cannot be had, the half-made connection is destroyed and released, so a null result leaves the
// list unchanged. Each new connection goes to the head, which keeps the list newest first.
unit_connection* connect_unit(unit_table& units, std::int32_t unit, std::size_t buffer_capacity) {
  void* block = units.os().allocate(sizeof(unit_connection));
  if (block == nullptr) return nullptr;
  auto* c = new (block) unit_connection;
  c->at.buffer = static_cast<char*>(units.os().allocate(buffer_capacity));
  if (c->at.buffer == nullptr) {
    c->~unit_connection();
    units.os().release(block);
    return nullptr;
  }
  c->at.capacity = buffer_capacity;
  c->id.unit = unit;
  c->next = units.list.head;
  units.list.head = c;
  return c;
}

// Failed connections are skipped, so a connection held for the report never answers to its unit
// number; the newest live match wins.
unit_connection* find_unit(unit_table& units, std::int32_t unit) {
  for (unit_connection* c = units.list.head; c != nullptr; c = c->next)
    if (!c->failed && c->id.unit == unit) return c;
  return nullptr;
}

void give_back_buffer(unit_table& units, unit_connection& c) {
  if (c.at.buffer != nullptr) units.os().release(c.at.buffer);
  c.at.buffer = nullptr;
  c.at.capacity = 0;
  c.at.fill = 0;
}

void disconnect_unit(unit_table& units, unit_connection* c) {
  // Walking the link pointers lets the head and a middle node be unlinked by the same step; a
  // connection not on the list is left alone and not freed.
  for (unit_connection** link = &units.list.head; *link != nullptr; link = &(*link)->next) {
    if (*link == c) {
      *link = c->next;
      // The report must not name a freed connection, so the statement's unit is cleared first.
      if (units.statement_unit == c) units.statement_unit = nullptr;
      give_back_buffer(units, *c);
      c->~unit_connection();
      units.os().release(c);
      return;
    }
  }
}

status write_out_buffer(unit_table& units, unit_connection& c) {
  // An empty buffer needs neither a seek nor a write.
  if (c.at.fill == 0) return st::ok;
  // A write-out attempt consumes the buffer whatever happens: the failure is reported and the
  // file keeps what reached it before.
  if (!c.id.device && units.os().seek(c.id.os_handle, c.at.origin) != failure::none) {
    c.at.fill = 0;
    c.at.dirty = false;
    return st::position_failed;
  }
  const io_result r = units.os().write(c.id.os_handle, c.at.buffer, c.at.fill);
  const bool whole = r.error == failure::none && r.count == static_cast<std::int64_t>(c.at.fill);
  // The origin moves by the whole fill even after a short write. For example, origin 100 and fill
  // 20 give origin 120.
  if (!c.id.device) c.at.origin += static_cast<std::int64_t>(c.at.fill);
  c.at.fill = 0;
  c.at.dirty = false;
  return whole ? st::ok : st::write_failed;
}

status prepare_for_write(unit_table& units, unit_connection& c) {
  if (c.id.read_only) return st::write_failed;
  if (c.id.device || !c.at.cut_pending) return st::ok;
  // Cleared before the checks, so a failed cut is reported once and not tried again.
  c.at.cut_pending = false;
  const io_result size = units.os().file_size(c.id.os_handle);
  // Bytes still buffered count, so with origin 0 and fill 0 a 500-byte file is cut to length 0.
  const std::int64_t position = c.at.origin + static_cast<std::int64_t>(c.at.fill);
  if (size.error != failure::none) return st::cut_off_failed;
  if (size.count <= position) return st::ok;
  if (units.os().seek(c.id.os_handle, position) != failure::none) return st::cut_off_failed;
  if (units.os().truncate_at_position(c.id.os_handle) != failure::none) return st::cut_off_failed;
  return st::ok;
}

status append_byte(unit_table& units, unit_connection& c, char byte) {
  if (c.at.fill == c.at.capacity) {
    // If the write-out fails, the byte is not stored and the buffer is already emptied.
    const status s = write_out_buffer(units, c);
    if (s != st::ok) return s;
  }
  c.at.buffer[c.at.fill++] = byte;
  c.at.dirty = true;
  c.at.last = last_operation::write;
  return st::ok;
}

status connect_console(unit_table& units, std::int32_t unit, unit_connection*& out) {
  const bool output = unit == console_output_unit;
  const handle h = units.os().std_handle(output ? std_stream::output : std_stream::input);
  // The connection is made before the handle is checked, so even a missing standard handle leaves
  // a named connection for the report.
  unit_connection* c = connect_unit(units, unit, default_buffer_size);
  if (c == nullptr) return st::no_memory;
  std::strcpy(c->id.name, output ? "STDOUT" : "STDIN");
  if (h == null_handle) {
    // Held as a failed connection so the report can name the unit it could not connect.
    c->failed = true;
    out = c;
    return st::cannot_open;
  }
  c->id.os_handle = h;
  c->id.mode = output ? record_end_mode::deferred : record_end_mode::immediate;
  c->id.device = true;
  c->id.interactive = units.os().is_console(h);
  out = c;
  return st::ok;
}

void disconnect_all_units(unit_table& units) {
  while (units.list.head != nullptr)
    disconnect_unit(units, units.list.head);
}

}  // namespace textio
