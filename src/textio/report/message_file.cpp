// message_file.cpp — finding, validating and reading the message file. Its bytes come from
// outside the program: every read is of a fixed record size into fixed space, and every text
// taken from it is bounded by its field, so no file content can lead a read or write astray.
#include "textio/report/message_file.h"

#include <cstring>

#include "textio/base/run_settings.h"
#include "textio/host/platform.h"
#include "textio/report/report_run.h"

namespace textio {

namespace {

const char* file_name(report_run& run) {
  return run.settings.message_file.name;
}

handle open_message_file(report_run& run, const char* path) {
  const open_result r = run.os().open_file(path, open_mode::read_existing);
  return r.error == failure::none ? r.h : null_handle;
}

// The host joins an entry and the name (the room allows one separator between them).
handle open_in_directory(report_run& run, const char* entry, std::size_t length) {
  char* path = run.message_file.search_entry;
  constexpr std::size_t room = sizeof run.message_file.search_entry;
  if (!run.os().join_path(entry, length, file_name(run), path, room)) return null_handle;
  return open_message_file(run, path);
}

handle search_path(report_run& run) {
  char* value = run.message_file.search_value;
  const std::int64_t length = run.os().get_env("PATH", value, path_value_capacity);
  if (length < 0 || length >= static_cast<std::int64_t>(path_value_capacity)) return null_handle;
  const auto end = static_cast<std::size_t>(length);
  const char separator = run.os().path_list_separator();
  std::size_t start = 0;
  for (std::size_t i = 0; i <= end; ++i) {
    if (i < end && value[i] != separator) continue;
    const std::size_t entry_length = i - start;
    if (entry_length != 0 && entry_length <= longest_path_entry) {
      const handle h = open_in_directory(run, value + start, entry_length);
      if (h != null_handle) return h;
    }
    start = i + 1;
  }
  return null_handle;
}

// A record is there only when all of its bytes are: a short file, a failed seek or a failed read
// all count as missing.
bool read_record(report_run& run, std::size_t index, unsigned char* record) {
  if (run.os().seek(run.message_file.file,
                    static_cast<std::int64_t>(index * message_record_size)) != failure::none)
    return false;
  std::size_t got = 0;
  while (got < message_record_size) {
    const io_result r =
        run.os().read(run.message_file.file, record + got, message_record_size - got);
    if (r.error != failure::none || r.count <= 0) return false;
    if (static_cast<std::uint64_t>(r.count) > message_record_size - got) return false;
    got += static_cast<std::size_t>(r.count);
  }
  return true;
}

bool validate(report_run& run) {
  unsigned char record[message_record_size];
  if (!read_record(run, 0, record)) return false;
  const char* signature = run.settings.message_file.signature;
  if (std::memcmp(record, signature, strnlen(signature, message_record_size)) != 0) return false;
  for (const phrase_record& p : phrase_records) {
    if (!read_record(run, p.record, record)) return false;
    char* kept = run.message_file.phrases[p.record - first_phrase_record];
    const std::size_t length = strnlen(reinterpret_cast<const char*>(record), p.length);
    std::memcpy(kept, record, length);
    kept[length] = '\0';
  }
  return true;
}

}  // namespace

error_text_state current_error_text_state(report_run& run) {
  return run.message_file.state;
}

void locate_error_text_file(report_run& run) {
  handle h = open_message_file(run, file_name(run));
  if (h == null_handle) {
    run.message_file.state = error_text_state::cannot_open;
    h = search_path(run);
    if (h == null_handle) return;
  }
  run.message_file.file = h;
  run.message_file.state = error_text_state::ready;
  if (!validate(run)) run.message_file.state = error_text_state::incompatible;
}

const char* phrase_text(report_run& run, std::uint16_t record) {
  if (record < first_phrase_record || record > last_phrase_record) return "";
  return run.message_file.phrases[record - first_phrase_record];
}

bool read_message_record(report_run& run, std::uint8_t index,
                         unsigned char (&record)[message_record_size]) {
  return run.message_file.state == error_text_state::ready && read_record(run, index, record);
}

void close_message_file(report_run& run) {
  message_file_state& m = run.message_file;
  if (m.file != null_handle) run.os().close(m.file);
  m.file = null_handle;
}

}  // namespace textio
