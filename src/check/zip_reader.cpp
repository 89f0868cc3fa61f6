// zip_reader.cpp — the central directory walked record by record, and an entry inflated with
// zlib's raw inflate into a room no larger than the cap, so that a small archive cannot expand
// into a huge one.
#include "check/zip_reader.h"

#include <zlib.h>

namespace survey_check {

namespace {

constexpr std::uint32_t END_SIGNATURE = 0x06054b50;
constexpr std::uint32_t CENTRAL_SIGNATURE = 0x02014b50;
constexpr std::uint32_t LOCAL_SIGNATURE = 0x04034b50;
constexpr std::size_t END_RECORD = 22;
constexpr std::size_t CENTRAL_RECORD = 46;
constexpr std::size_t LOCAL_RECORD = 30;
constexpr std::size_t LONGEST_COMMENT = 0xFFFF;
constexpr std::uint16_t STORED = 0;
constexpr std::uint16_t DEFLATED = 8;
constexpr std::uint16_t ENCRYPTED = 1;
constexpr unsigned MADE_ON_UNIX = 3;
constexpr std::uint32_t FILE_TYPE_BITS = 0170000;
constexpr std::uint32_t LINK_TYPE = 0120000;
constexpr std::uint32_t DIRECTORY_TYPE = 0040000;

std::uint32_t little(std::string_view bytes, std::size_t at, std::size_t width) {
  std::uint32_t value = 0;
  // Little-endian: the bytes 50 4B 05 06 read as 0x06054B50.
  for (std::size_t i = width; i-- > 0;)
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

std::uint16_t u16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(little(bytes, at, 2));
}

std::uint32_t u32(std::string_view bytes, std::size_t at) {
  return little(bytes, at, 4);
}

// The end record is the last one with its signature whose comment reaches the archive's end.
std::optional<std::size_t> find_end_record(std::string_view archive) {
  if (archive.size() < END_RECORD) return std::nullopt;
  // The comment length is 16 bits, so the end record starts at most 22 + 0xFFFF bytes before the
  // archive's end.
  const std::size_t lowest = archive.size() > END_RECORD + LONGEST_COMMENT
                                 ? archive.size() - END_RECORD - LONGEST_COMMENT
                                 : 0;
  // The decrement runs before the first test, so the search starts at size − 22 and walks back to
  // lowest; the nearest record to the end whose comment length reaches exactly to the end wins.
  for (std::size_t at = archive.size() - END_RECORD + 1; at-- > lowest;) {
    if (u32(archive, at) == END_SIGNATURE &&
        at + END_RECORD + u16(archive, at + 20) == archive.size())
      return at;
  }
  return std::nullopt;
}

zip_entry entry_at(std::string_view archive, std::size_t at, std::size_t name_length) {
  zip_entry e;
  const unsigned made_on = u16(archive, at + 4) >> 8;
  e.flags = u16(archive, at + 8);
  e.method = u16(archive, at + 10);
  e.crc = u32(archive, at + 16);
  e.compressed_size = u32(archive, at + 20);
  e.size = u32(archive, at + 24);
  // External attributes sit at +38; for Unix-made entries their upper 16 bits hold a mode, masked
  // here to its file-type bits.
  const std::uint32_t file_type = (u32(archive, at + 38) >> 16) & FILE_TYPE_BITS;
  e.local_header = u32(archive, at + 42);
  e.name.assign(archive.substr(at + CENTRAL_RECORD, name_length));
  e.is_link = made_on == MADE_ON_UNIX && file_type == LINK_TYPE;
  // A trailing slash marks a directory from any host; the mode counts only for Unix-made entries.
  e.is_directory = (!e.name.empty() && e.name.back() == '/') ||
                   (made_on == MADE_ON_UNIX && file_type == DIRECTORY_TYPE);
  return e;
}

}  // namespace

zip_archive read_zip_directory(std::string_view archive) {
  zip_archive out;
  const std::optional<std::size_t> end = find_end_record(archive);
  if (!end) {
    out.problem = "not a zip archive (no end of central directory)";
    return out;
  }
  const std::size_t count = u16(archive, *end + 10);
  const std::uint32_t offset = u32(archive, *end + 16);
  // These all-ones values mark fields moved to zip64 records, which are not parsed.
  if (count == 0xFFFF || offset == 0xFFFFFFFF) {
    out.problem = "a zip64 archive, which is not read";
    return out;
  }
  std::size_t at = offset;
  for (std::size_t i = 0; i < count; ++i) {
    // Each record must end before the end record; on any damage the entries read so far are
    // dropped, so callers never get a partial list.
    if (at + CENTRAL_RECORD > *end || u32(archive, at) != CENTRAL_SIGNATURE) {
      out.entries.clear();
      out.problem = "the zip archive's central directory is damaged";
      return out;
    }
    const std::size_t name_length = u16(archive, at + 28);
    // The fixed 46 bytes plus the name, extra field and comment lengths stored at +28, +30 and
    // +32.
    const std::size_t record =
        CENTRAL_RECORD + name_length + u16(archive, at + 30) + u16(archive, at + 32);
    if (at + record > *end) {
      out.entries.clear();
      out.problem = "the zip archive's central directory is damaged";
      return out;
    }
    out.entries.push_back(entry_at(archive, at, name_length));
    at += record;
  }
  return out;
}

namespace {

std::string_view entry_data(std::string_view archive, const zip_entry& entry,
                            std::string& problem) {
  // Kept in 64 bits so that adding the 30-byte header cannot wrap before the bounds test.
  const std::uint64_t at = entry.local_header;
  if (at + LOCAL_RECORD > archive.size() ||
      u32(archive, static_cast<std::size_t>(at)) != LOCAL_SIGNATURE) {
    problem = "its local header is damaged";
    return {};
  }
  // Data follows the local header's own name and extra lengths at +26 and +28, which may differ
  // from the central record's.
  const std::size_t start = static_cast<std::size_t>(at) + LOCAL_RECORD +
                            u16(archive, static_cast<std::size_t>(at) + 26) +
                            u16(archive, static_cast<std::size_t>(at) + 28);
  // Subtracting only after start ≤ size avoids unsigned wrap in the length test.
  if (start > archive.size() || archive.size() - start < entry.compressed_size) {
    problem = "the archive ends inside it";
    return {};
  }
  return archive.substr(start, static_cast<std::size_t>(entry.compressed_size));
}

// Raw deflate, no more than limit bytes out; false when the stream is damaged or longer.
bool inflate_into(std::string_view data, std::string& out, std::size_t limit) {
  z_stream z{};
  // Negative window bits select raw deflate, with no zlib header or trailer, as zip stores it.
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
  // One byte more than the limit: a longer stream either fills that byte without reaching its end
  // (false) or ends one byte too long, which the size test in read_zip_entry rejects.
  out.assign(limit + 1, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int status = inflate(&z, Z_FINISH);
  out.resize(z.total_out);
  inflateEnd(&z);
  return status == Z_STREAM_END;
}

}  // namespace

entry_bytes read_zip_entry(std::string_view archive, const zip_entry& entry, std::size_t cap) {
  entry_bytes out;
  // The declared size is checked before anything is read or inflated; too_large lets callers tell
  // this case from damage.
  if (entry.size > cap) {
    out.too_large = true;
    out.problem = "it is larger than " + std::to_string(cap) + " bytes";
    return out;
  }
  if ((entry.flags & ENCRYPTED) != 0) {
    out.problem = "it is encrypted";
    return out;
  }
  const std::string_view data = entry_data(archive, entry, out.problem);
  // entry_data reports failure only by filling out.problem.
  if (!out.problem.empty()) return out;
  if (entry.method == STORED) {
    // The slice may be shorter than size when compressed_size is smaller; the size test below
    // catches that.
    out.bytes.assign(data.substr(0, static_cast<std::size_t>(entry.size)));
  } else if (entry.method != DEFLATED) {
    out.problem =
        "it is compressed with method " + std::to_string(entry.method) + ", which is not read";
    return out;
  } else if (!inflate_into(data, out.bytes, static_cast<std::size_t>(entry.size))) {
    out.bytes.clear();
    out.problem = "its compressed data is damaged";
    return out;
  }
  const auto crc = crc32(0L, reinterpret_cast<const Bytef*>(out.bytes.data()),
                         static_cast<uInt>(out.bytes.size()));
  // Both the size and the CRC-32 must match the central record; on mismatch the bytes are cleared,
  // so only checked bytes are ever returned.
  if (out.bytes.size() != entry.size || crc != entry.crc) {
    out.bytes.clear();
    out.problem = "its checksum does not match";
  }
  return out;
}

}  // namespace survey_check
