// make_message_file.cpp — build-time tool: turns the readable message table (data/*.txt) into the
// message file of 152-byte records that the run-time error report reads.
//
//   make_message_file [--windows] TABLE OUTPUT
//
// A message may be followed by its Windows wording (a "windows" line): the message file of a
// Windows build (--windows) takes that wording, every other build the message's own. Both are
// held to the same limits, whichever file is made.
//
// Any fault in the table (unknown line, text too long, number out of range, stray "%" escape,
// duplicate record) stops the build with the line number and a reason.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "survey/identity.h"
#include "textio/report/message_file.h"
#include "textio/run/statement_entry.h"

namespace {

using textio::message_record_size;
using record = std::vector<unsigned char>;

// Every fault in the table is thrown as this; main prints it after the table name and line number,
// or after the name alone when finish() throws it.
struct table_error {
  std::string reason;
};

// Reads a double-quoted text with the escapes \" \\ and \xHH.
std::string quoted_text(std::istream& in) {
  in >> std::ws;
  // Leading whitespace is skipped, but the opening quote must be the next character.
  if (in.get() != '"') throw table_error{"expected a text in double quotes"};
  std::string text;
  // The stream holds one table line only, so EOF here means the line ended inside the text.
  for (int c = in.get(); c != '"'; c = in.get()) {
    if (c == EOF) throw table_error{"text not closed by a double quote"};
    if (c != '\\') {
      text += static_cast<char>(c);
      continue;
    }
    const int next = in.get();
    if (next == '"' || next == '\\') {
      text += static_cast<char>(next);
    } else if (next == 'x') {
      // Exactly two characters are taken and strtol must stop after both: "\x41" gives 65, while
      // "\x4g" stops after one digit and fails.
      char hex[3] = {static_cast<char>(in.get()), static_cast<char>(in.get()), 0};
      char* end = nullptr;
      const long value = std::strtol(hex, &end, 16);
      if (end != hex + 2) throw table_error{"\\x needs two hexadecimal digits"};
      // A "\x00" passes here and is rejected afterwards by the NUL check in message_text or
      // phrase.
      text += static_cast<char>(value);
    } else {
      throw table_error{"unknown backslash escape"};
    }
  }
  return text;
}

void expect_end_of_line(std::istream& in) {
  std::string rest;
  // Trailing whitespace is fine; any further word on the line fails.
  if (in >> rest) throw table_error{"unexpected text after the line's last field: " + rest};
}

long whole_number(const std::string& word, long low, long high, const char* what) {
  char* end = nullptr;
  const long value = std::strtol(word.c_str(), &end, 10);
  // Rejects an empty word, trailing characters ("12a" leaves end at 'a') and values outside [low,
  // high] (with 1..255, "300" fails).
  if (word.empty() || *end != '\0' || value < low || value > high)
    throw table_error{std::string(what) + " must be a number from " + std::to_string(low) + " to " +
                      std::to_string(high) + ", not \"" + word + "\""};
  return value;
}

// Only the three escapes the report knows may appear; anything else would print as raw bytes.
void check_escapes(const std::string& text) {
  // The ++i below steps over the code byte, so the byte after a mark is read as a code and never
  // as a new mark.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != textio::escape_mark) continue;
    if (i + 1 == text.size()) throw table_error{"a \"%\" ends the text"};
    const auto code = static_cast<unsigned char>(text[++i]);
    if (code != textio::escape_phrase_267 && code != textio::escape_phrase_264 &&
        code != textio::escape_percent)
      throw table_error{"unknown escape after \"%\" (use %\\x13, %\\x14 or %&)"};
  }
}

std::vector<unsigned char> references(const std::string& word) {
  std::vector<unsigned char> numbers;
  // "-" gives no references, so the record's reference bytes stay zero.
  if (word == "-") return numbers;
  std::stringstream parts(word);
  std::string part;
  // "1.2.3" splits into {1, 2, 3}; an empty part such as in "1..2" fails inside whole_number.
  while (std::getline(parts, part, '.'))
    numbers.push_back(static_cast<unsigned char>(whole_number(part, 1, 255, "a reference")));
  if (numbers.empty() || numbers.size() > textio::message_reference_count)
    throw table_error{"one to four references joined by \".\", or \"-\""};
  return numbers;
}

class message_file_builder {
 public:
  // All records start zero-filled, so unused records and the unused tail of each record are
  // written as zeros.
  explicit message_file_builder(bool for_windows)
      : records_(textio::message_record_count, record(message_record_size)),
        for_windows_(for_windows) {}

  void line(const std::string& text) {
    std::istringstream in(text);
    std::string keyword;
    // Blank and '#' lines return before last_message_ is touched, so they may sit between a
    // message and its windows line.
    if (!(in >> keyword) || keyword[0] == '#') return;
    // Any other line ends the chance for a windows line to follow the last message.
    if (keyword != "message" && keyword != "windows") last_message_ = 0;
    if (keyword == "signature")
      signature(in);
    else if (keyword == "message")
      message(in);
    else if (keyword == "phrase")
      phrase(in);
    else if (keyword == "windows")
      windows_wording(in);
    else
      throw table_error{"unknown line \"" + keyword + "\""};
  }

  void finish() const {
    // Message records are optional and stay zero; the signature and every phrase in phrase_records
    // are required.
    if (!signed_) throw table_error{"no signature line"};
    for (const textio::phrase_record& p : textio::phrase_records)
      if (!taken_[p.record]) throw table_error{"phrase " + std::to_string(p.record) + " missing"};
  }

  void write(std::ostream& out) const {
    // Records are written back to back in index order, so record n starts at n *
    // message_record_size.
    for (const record& r : records_)
      out.write(reinterpret_cast<const char*>(r.data()), static_cast<std::streamsize>(r.size()));
  }

 private:
  record& take(std::size_t index) {
    // Catches a repeated error number or phrase record, a second signature line, and a message and
    // phrase sharing one index.
    if (taken_[index]) throw table_error{"record " + std::to_string(index) + " given twice"};
    taken_[index] = true;
    return records_[index];
  }

  void signature(std::istream& in) {
    const std::string text = quoted_text(in);
    expect_end_of_line(in);
    if (text != survey::MESSAGE_FILE_SIGNATURE)
      throw table_error{std::string("the signature must be \"") + survey::MESSAGE_FILE_SIGNATURE +
                        "\""};
    // Error numbers start at 2, so no message can claim record 0 and collide with the signature.
    std::memcpy(take(0).data(), text.data(), text.size());
    signed_ = true;
  }

  void message(std::istream& in) {
    std::string number, message_class, refs;
    in >> number >> message_class >> refs;
    // Error number n is reported for message index n - 1; index 0 is the header.
    const long index = whole_number(number, 2, 256, "an error number") - 1;
    const long klass = whole_number(message_class, 0, 255, "a class");
    const std::vector<unsigned char> numbers = references(refs);
    const std::string text = message_text(in);
    // The text is copied without a terminator; message_text keeps it one byte short of
    // message_text_size, so a zero from construction always follows it.
    record& r = take(static_cast<std::size_t>(index));
    std::memcpy(r.data(), text.data(), text.size());
    r[textio::message_class_offset] = static_cast<unsigned char>(klass);
    std::memcpy(r.data() + textio::message_references_offset, numbers.data(), numbers.size());
    // Index 0 is never a message, so last_message_ == 0 means no windows line may come next.
    last_message_ = index;
  }

  // "windows NUMBER TEXT" right after message NUMBER: its wording for Windows.
  void windows_wording(std::istream& in) {
    std::string number;
    in >> number;
    const long index = whole_number(number, 2, 256, "an error number") - 1;
    // Also fails when a line other than a blank or '#' line came between the message and this one.
    if (index != last_message_)
      throw table_error{"a Windows wording must follow the message of its number"};
    const std::string text = message_text(in);
    // Cleared so that a second windows line for the same message fails.
    last_message_ = 0;
    // The text was already checked above, so a non-Windows build still rejects a bad Windows
    // wording.
    if (!for_windows_) return;
    record& r = records_[static_cast<std::size_t>(index)];
    // The old wording may be longer than the new one, so its bytes are zeroed first; bytes past
    // message_text_size, which the message line filled, are left as they are.
    std::fill(r.begin(), r.begin() + textio::message_text_size, 0);
    std::memcpy(r.data(), text.data(), text.size());
  }

  static std::string message_text(std::istream& in) {
    const std::string text = quoted_text(in);
    expect_end_of_line(in);
    // Leaves room for at least one zero byte after the text.
    if (text.size() > textio::message_text_size - 1)
      throw table_error{"a message text holds at most 146 bytes"};
    if (text.find('\0') != std::string::npos) throw table_error{"NUL inside a text"};
    check_escapes(text);
    return text;
  }

  void phrase(std::istream& in) {
    std::string number;
    in >> number;
    // The range check runs first; the number must then also match an entry in phrase_records.
    const long index = whole_number(number, textio::first_phrase_record, textio::last_phrase_record,
                                    "a phrase record");
    const std::string text = quoted_text(in);
    expect_end_of_line(in);
    std::optional<std::size_t> limit;
    for (const textio::phrase_record& p : textio::phrase_records)
      if (p.record == index) limit = p.length;
    if (!limit) throw table_error{"phrase record " + number + " is never read"};
    if (text.size() > *limit)
      throw table_error{"phrase " + number + " holds at most " + std::to_string(*limit) + " bytes"};
    if (text.find('\0') != std::string::npos) throw table_error{"NUL inside a text"};
    std::memcpy(take(static_cast<std::size_t>(index)).data(), text.data(), text.size());
  }

  std::vector<record> records_;
  std::vector<bool> taken_ = std::vector<bool>(textio::message_record_count, false);
  bool signed_ = false;
  long last_message_ = 0;  // the message a Windows wording may follow
  bool for_windows_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  // --windows is only recognised as the first of exactly three arguments.
  const bool for_windows = argc == 4 && std::strcmp(argv[1], "--windows") == 0;
  if (for_windows) ++argv, --argc;
  if (argc != 3) {
    std::cerr << "usage: make_message_file [--windows] TABLE OUTPUT\n";
    return 2;
  }
  std::ifstream table(argv[1]);
  if (!table) {
    std::cerr << argv[1] << ": cannot be read\n";
    return 1;
  }
  message_file_builder builder(for_windows);
  std::string text;
  // Lines are counted from 1, and the first fault stops the build with that line's number.
  for (long number = 1; std::getline(table, text); ++number) {
    try {
      builder.line(text);
    } catch (const table_error& e) {
      std::cerr << argv[1] << ":" << number << ": " << e.reason << "\n";
      return 1;
    }
  }
  try {
    builder.finish();
  } catch (const table_error& e) {
    std::cerr << argv[1] << ": " << e.reason << "\n";
    return 1;
  }
  // Written beside the final name first, so a failed build never leaves half a file behind.
  const std::string partial = std::string(argv[2]) + ".part";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    builder.write(out);
    // Flushing reports a failed write before the file is renamed; on failure the .part file stays
    // behind and OUTPUT is not touched.
    if (!out.flush()) {
      std::cerr << partial << ": cannot be written\n";
      return 1;
    }
  }
  // OUTPUT is reached only through this rename, after the whole file was written.
  if (std::rename(partial.c_str(), argv[2]) != 0) {
    std::cerr << argv[2] << ": cannot be replaced\n";
    return 1;
  }
  return 0;
}
