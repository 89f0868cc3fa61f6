// message_file.cpp — finding, validating and reading the message file. Its bytes come from
// outside the program: every read is of a fixed record size into fixed space, and every text
// taken from it is bounded by its field, so no file content can lead a read or write astray.
#include "textio/report/message_file.h"

#include <cstring>

#include "textio/base/run_settings.h"
#include "textio/host/platform.h"
#include "textio/host/platform_in_use.h"

namespace textio {

namespace {

const char* file_name() {
  return run_settings().message_file.name;
}

handle open_message_file(const char* path) {
  const open_result r = os().open_file(path, open_mode::read_existing);
  return r.error == failure::none ? r.h : null_handle;
}

// The host joins an entry and the name (the room allows one separator between them).
handle open_in_directory(const char* entry, std::size_t length) {
  char* path = run_message_file().search_entry;
  constexpr std::size_t room = sizeof run_message_file().search_entry;
  if (!os().join_path(entry, length, file_name(), path, room)) return null_handle;
  return open_message_file(path);
}

handle search_path() {
  char* value = run_message_file().search_value;
  const std::int64_t length = os().get_env("PATH", value, path_value_capacity);
  if (length < 0 || length >= static_cast<std::int64_t>(path_value_capacity)) return null_handle;
  const auto end = static_cast<std::size_t>(length);
  const char separator = os().path_list_separator();
  std::size_t start = 0;
  for (std::size_t i = 0; i <= end; ++i) {
    if (i < end && value[i] != separator) continue;
    const std::size_t entry_length = i - start;
    if (entry_length != 0 && entry_length <= longest_path_entry) {
      const handle h = open_in_directory(value + start, entry_length);
      if (h != null_handle) return h;
    }
    start = i + 1;
  }
  return null_handle;
}

// A record is there only when all of its bytes are: a short file, a failed seek or a failed read
// all count as missing.
bool read_record(std::size_t index, unsigned char* record) {
  if (os().seek(run_message_file().file, static_cast<std::int64_t>(index * message_record_size)) !=
      failure::none)
    return false;
  std::size_t got = 0;
  while (got < message_record_size) {
    const io_result r = os().read(run_message_file().file, record + got, message_record_size - got);
    if (r.error != failure::none || r.count <= 0) return false;
    if (static_cast<std::uint64_t>(r.count) > message_record_size - got) return false;
    got += static_cast<std::size_t>(r.count);
  }
  return true;
}

bool validate() {
  unsigned char record[message_record_size];
  if (!read_record(0, record)) return false;
  const char* signature = run_settings().message_file.signature;
  if (std::memcmp(record, signature, strnlen(signature, message_record_size)) != 0) return false;
  for (const phrase_record& p : phrase_records) {
    if (!read_record(p.record, record)) return false;
    char* kept = run_message_file().phrases[p.record - first_phrase_record];
    const std::size_t length = strnlen(reinterpret_cast<const char*>(record), p.length);
    std::memcpy(kept, record, length);
    kept[length] = '\0';
  }
  return true;
}

}  // namespace

error_text_state current_error_text_state() {
  return run_message_file().state;
}

void locate_error_text_file() {
  handle h = open_message_file(file_name());
  if (h == null_handle) {
    run_message_file().state = error_text_state::cannot_open;
    h = search_path();
    if (h == null_handle) return;
  }
  run_message_file().file = h;
  run_message_file().state = error_text_state::ready;
  if (!validate()) run_message_file().state = error_text_state::incompatible;
}

const char* phrase_text(std::uint16_t record) {
  if (record < first_phrase_record || record > last_phrase_record) return "";
  return run_message_file().phrases[record - first_phrase_record];
}

bool read_message_record(std::uint8_t index, unsigned char (&record)[message_record_size]) {
  return run_message_file().state == error_text_state::ready && read_record(index, record);
}

void close_message_file() {
  message_file_state& m = run_message_file();
  if (m.file != null_handle) os().close(m.file);
  m.file = null_handle;
}

}  // namespace textio
