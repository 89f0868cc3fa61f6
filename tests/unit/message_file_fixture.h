// message_file_fixture.h — message files made byte by byte for the report tests, with phrases
// unlike the shipped ones so a test can tell which file a text came from.
#pragma once

#include <cstring>
#include <initializer_list>
#include <string>

#include "survey/identity.h"
#include "textio/report/message_file.h"
#include "textio/run/statement_entry.h"

namespace textio::testing_support {

inline constexpr char fixture_before_line[] = "At line ";
inline constexpr char fixture_after_line[] = " in ";
inline constexpr char fixture_before_column[] = " COL ";
inline constexpr char fixture_before_references[] = " [ref ";
inline constexpr char fixture_system_class[] = "] sys";
inline constexpr char fixture_input_class[] = "] data";
inline constexpr char fixture_escape_text[] = "<u>";

class message_file_image {
 public:
  message_file_image() : bytes_(message_record_count * message_record_size, '\0') {
    set_record(0, survey::MESSAGE_FILE_SIGNATURE);
    set_record(phrase::after_line, fixture_after_line);
    set_record(phrase::before_line, fixture_before_line);
    set_record(258, "unused 258");
    set_record(259, "unused 259");
    set_record(phrase::before_column, fixture_before_column);
    set_record(261, "unused 261");
    set_record(phrase::before_references, fixture_before_references);
    set_record(phrase::system_class, fixture_system_class);
    set_record(phrase::input_class, fixture_input_class);
    set_record(phrase::escape_text, fixture_escape_text);
    set_record(268, "unused 268");
  }

  // The message of error number `number` (message index number - 1).
  message_file_image& message(unsigned number, const std::string& text,
                              unsigned char message_class = 2,
                              std::initializer_list<unsigned char> references = {}) {
    const std::size_t at = (number - 1) * message_record_size;
    bytes_.replace(at, message_text_size, message_text_size, '\0');
    bytes_.replace(at, text.size(), text);
    bytes_[at + message_class_offset] = static_cast<char>(message_class);
    std::size_t i = 0;
    for (unsigned char r : references)
      bytes_[at + message_references_offset + i++] = r;
    return *this;
  }

  // Raw bytes at the start of a record, the rest of its first bytes cleared.
  message_file_image& set_record(std::size_t record, const std::string& raw) {
    const std::size_t at = record * message_record_size;
    bytes_.replace(at, message_record_size, message_record_size, '\0');
    bytes_.replace(at, raw.size(), raw);
    return *this;
  }

  message_file_image& cut_to(std::size_t size) {
    bytes_.resize(size);
    return *this;
  }

  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

}  // namespace textio::testing_support
