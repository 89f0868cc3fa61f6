// posix_path_builder.h — a POSIX path put together piece by piece in a fixed room, for the
// host's own names and for the joining of a search-path entry to a name.
#pragma once

#include <cstddef>
#include <cstring>

namespace textio::posix {

// With TMPDIR unset or empty, the program's directory is the user's own one below the shared
// temporary directory: shared_temporary_directory + private_directory_stem + the user's number.
inline constexpr char shared_temporary_directory[] = "/tmp";
inline constexpr char private_directory_stem[] = "/survey-";

// Appends pieces to a fixed buffer and remembers whether everything fitted.
class path_builder {
 public:
  path_builder(char* out, std::size_t capacity) : out_(out), capacity_(capacity) {}
  void append(const char* text, std::size_t length) {
    if (!fits_ || used_ + length >= capacity_) {
      fits_ = false;
      return;
    }
    std::memcpy(out_ + used_, text, length);
    used_ += length;
    out_[used_] = '\0';
  }
  void append(const char* text) { append(text, std::strlen(text)); }
  void append_separator() {
    if (used_ == 0 || out_[used_ - 1] != '/') append("/", 1);
  }
  void append_decimal(unsigned long value) {
    char digits[24];
    std::size_t start = sizeof digits;
    do
      digits[--start] = static_cast<char>('0' + value % 10);
    while ((value /= 10) != 0);
    append(digits + start, sizeof digits - start);
  }
  bool fits() const { return fits_ && capacity_ > 0; }

 private:
  char* out_;
  std::size_t capacity_;
  std::size_t used_ = 0;
  bool fits_ = true;
};

}  // namespace textio::posix
