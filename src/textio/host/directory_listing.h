// directory_listing.h — the packed form of a directory listing that list_directory writes: each
// entry its kind byte, its name and a NUL, counted in full even when the room runs out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "textio/host/platform.h"

namespace textio {

// Fills the caller's room while counting what the whole listing takes; an entry that does not
// fit whole is left out of the room, so the room always holds whole entries.
class listing_builder {
 public:
  listing_builder(char* out, std::size_t cap) : out_(out), cap_(cap) {}

  void add(directory_entry kind, const char* name) {
    const std::size_t length = std::strlen(name);
    if (is_dot_or_dot_dot(name, length)) return;
    const std::size_t entry = length + 2;
    if (fits_ && used_ + entry <= cap_) {
      out_[used_] = static_cast<char>(kind);
      std::memcpy(out_ + used_ + 1, name, length + 1);
    } else {
      fits_ = false;
    }
    used_ += entry;
  }

  io_result result() const { return {static_cast<std::int64_t>(used_), failure::none}; }

 private:
  static bool is_dot_or_dot_dot(const char* name, std::size_t length) {
    return (length == 1 && name[0] == '.') || (length == 2 && name[0] == '.' && name[1] == '.');
  }

  char* out_;
  std::size_t cap_;
  std::size_t used_ = 0;
  bool fits_ = true;
};

// Walks the entries of a packed listing.
template <typename visit>
void for_each_entry(std::string_view listing, visit&& each) {
  while (listing.size() >= 2) {
    const std::size_t end = listing.find('\0');
    if (end == std::string_view::npos) return;
    each(static_cast<directory_entry>(listing[0]), listing.substr(1, end - 1));
    listing.remove_prefix(end + 1);
  }
}

}  // namespace textio
