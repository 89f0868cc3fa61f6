// zip_reader.h — a zip archive held in memory, read from its central directory: the entries'
// names and kinds, and the bytes of a stored or deflated entry, inflated up to a cap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace survey_check {

struct zip_entry {
  std::string name;  // as the archive spells it, '/' between folders
  std::uint16_t method = 0;
  std::uint16_t flags = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t size = 0;
  std::uint64_t local_header = 0;
  bool is_link = false;  // a symbolic link: its bytes are where it points, never read as a file
  bool is_directory = false;
};

struct zip_archive {
  std::vector<zip_entry> entries;
  std::string problem;  // why the archive could not be read; empty when it could
};

// The archive's central directory; the archive must outlive nothing: entries hold copies.
zip_archive read_zip_directory(std::string_view archive);

struct entry_bytes {
  std::string bytes;
  std::string problem;  // empty when the bytes are the entry's, whole and checked
  bool too_large = false;
};

// The entry's bytes when it holds at most cap of them; its checksum is checked.
entry_bytes read_zip_entry(std::string_view archive, const zip_entry& entry, std::size_t cap);

}  // namespace survey_check
