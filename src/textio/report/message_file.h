// message_file.h — the message file that words the error reports (its name and signature come
// with the run settings): its record layout, the search in the current directory and along PATH,
// its validation and the reading of records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/host/platform.h"

namespace textio {

// Record k starts at byte 152 * k. Record 0 is the header; records 1 to 255 are the messages of
// message index k; records 256 to 268 are phrases.
inline constexpr std::size_t message_record_size = 152;
inline constexpr std::size_t message_text_size = 147;  // bytes 0 to 146, ended by a NUL
inline constexpr std::size_t message_class_offset = 147;
inline constexpr std::size_t message_references_offset = 148;
inline constexpr std::size_t message_reference_count = 4;
inline constexpr std::uint16_t first_phrase_record = 256;
inline constexpr std::uint16_t last_phrase_record = 268;
inline constexpr std::size_t message_record_count = last_phrase_record + 1;

// The escapes a message text may hold: "%" followed by one of these bytes.
inline constexpr char escape_mark = '%';
inline constexpr unsigned char escape_phrase_267 = 0x13;
inline constexpr unsigned char escape_phrase_264 = 0x14;
inline constexpr unsigned char escape_percent = 0x26;

// Classes of a message: what follows its reference numbers.
inline constexpr unsigned char class_system = 0;  // phrase 264
inline constexpr unsigned char class_input = 1;   // phrase 265

namespace phrase {
inline constexpr std::uint16_t after_line = 256;     // between line and source file
inline constexpr std::uint16_t before_line = 257;    // before the line number
inline constexpr std::uint16_t before_column = 260;  // between record number and column
inline constexpr std::uint16_t before_references = 262;
inline constexpr std::uint16_t system_class = 264;  // also the escape "%" 0x14
inline constexpr std::uint16_t input_class = 265;
inline constexpr std::uint16_t escape_text = 267;  // the escape "%" 0x13
}  // namespace phrase

// A phrase is the first `length` bytes of its record, ended earlier by a NUL.
struct phrase_record {
  std::uint16_t record;
  std::uint8_t length;
};
// In the order validation reads them; 263 and 266 are never read.
inline constexpr phrase_record phrase_records[] = {
    {259, 15}, {257, 31}, {258, 63}, {260, 15}, {261, 63}, {262, 31},
    {256, 15}, {264, 63}, {265, 63}, {268, 15}, {267, 15},
};
inline constexpr std::size_t longest_phrase = 63;

// Limits of the search along PATH: a longer value is not searched at all, a longer entry is
// skipped. A file name longer than longest_message_file_name is never found.
inline constexpr std::size_t path_value_capacity = 1024;
inline constexpr std::size_t longest_path_entry = 1014;
inline constexpr std::size_t longest_message_file_name = 15;

enum class error_text_state { not_looked_for, ready, cannot_open, incompatible };

inline constexpr std::size_t phrase_count = last_phrase_record - first_phrase_record + 1;

// What the run keeps of the message file: the search's outcome, the open file and its phrases.
struct message_file_state {
  error_text_state state = error_text_state::not_looked_for;
  handle file = null_handle;
  char phrases[phrase_count][longest_phrase + 1] = {};
  // The search's room for PATH's value and for one entry joined to the file's name (the room
  // allows one separator between them); too large for the stack of a small run.
  char search_value[path_value_capacity] = {};
  char search_entry[longest_path_entry + 1 + longest_message_file_name + 1] = {};
};
struct report_run;

error_text_state current_error_text_state(report_run& run);

// Opens the message file by its bare name in the current directory, else in the first usable
// PATH entry that holds it, and validates its header and phrases. Leaves the state ready,
// cannot_open or incompatible; the file stays open for the rest of the run.
void locate_error_text_file(report_run& run);

// The text of a phrase record (256 to 268), NUL-terminated; empty when it was not read.
const char* phrase_text(report_run& run, std::uint16_t record);

// Reads record `index` of an accepted file in full; false when the file is not ready or the
// record is not all there.
bool read_message_record(report_run& run, std::uint8_t index,
                         unsigned char (&record)[message_record_size]);

// Closes the file (at the end of a run).
void close_message_file(report_run& run);

}  // namespace textio
