// check_test.cpp — survey-check's pieces in-process: the zip reader on archives made here, the
// names it gives students and files, the CSV fields, and the judging of sessions the program
// itself writes (nothing it writes may be taken for an edit).
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "check/hand_ins.h"
#include "check/host_files.h"
#include "check/in_process_run.h"
#include "check/judge.h"
#include "check/records.h"
#include "check/roots.h"
#include "check/text_util.h"
#include "check/zip_reader.h"
#include "textio/host/memory/memory_host.h"

namespace survey_check {
namespace {

// --- zips made here ---

void put16(std::string& s, unsigned v) {
  // Zip fields are little-endian, so the low byte goes first. For example, v = 0x0800 appends the
  // bytes 0x00 and then 0x08. Only the low 16 bits of v are kept.
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}

// Writes the low half and then the high half, so the whole value is little-endian. For example,
// 0x04034b50 becomes the bytes 50 4b 03 04.
void put32(std::string& s, std::uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

// Negative window bits make zlib write a raw deflate stream with no zlib header or trailer.
// deflateBound sizes the buffer so that a single Z_FINISH call can finish the stream, and the
// result is then cut to total_out.
std::string raw_deflate(const std::string& data) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// One archive entry. The defaults give a stored regular file whose stated size and checksum are
// its own. Tests override fields in declaration order through aggregate initialisation.
struct zip_item {
  std::string name;
  std::string data;
  bool deflated = false;
  // An octal Unix mode: the file-type bits plus the permissions. make_zip stores it in the upper
  // 16 bits of the external attributes.
  std::uint32_t unix_mode = 0100644;  // a plain file
  // UINT32_MAX is the sentinel for "use data.size()", so an entry can never state exactly that
  // size.
  std::uint32_t declared_size =
      UINT32_MAX;             // the size the directory states (the data's own when unset)
  // XORed into the checksum in both the local header and the directory record. A value of 1 flips
  // the checksum's lowest bit.
  std::uint32_t crc_xor = 0;  // spoils the stated checksum
};

// Lays each entry's local header, name and stored bytes into body, and its central record into
// directory. The directory then follows the body, and an end record closes the archive, so every
// offset counts from the archive's first byte.
std::string make_zip(const std::vector<zip_item>& items) {
  std::string body, directory;
  for (const zip_item& item : items) {
    // The checksum covers the uncompressed data. The compressed-size fields hold stored.size(),
    // while the uncompressed-size fields hold the stated size.
    const std::string stored = item.deflated ? raw_deflate(item.data) : item.data;
    const auto crc = static_cast<std::uint32_t>(crc32(
        0, reinterpret_cast<const Bytef*>(item.data.data()), static_cast<uInt>(item.data.size())));
    const std::uint32_t size = item.declared_size == UINT32_MAX
                                   ? static_cast<std::uint32_t>(item.data.size())
                                   : item.declared_size;
    // Taken before the local header is written, so the directory record points at the header's
    // first byte.
    const auto offset = static_cast<std::uint32_t>(body.size());
    put32(body, 0x04034b50);
    // The fields are: version needed 20, flag bit 11 (UTF-8 names), method 8 for deflate or 0 for
    // stored, then time and date left at zero.
    put16(body, 20), put16(body, 0x800), put16(body, item.deflated ? 8 : 0), put16(body, 0),
        put16(body, 0);
    put32(body, crc ^ item.crc_xor), put32(body, static_cast<std::uint32_t>(stored.size())),
        put32(body, size);
    // Name length, then an extra-field length of zero, so the name and the data follow the header
    // directly.
    put16(body, static_cast<unsigned>(item.name.size())), put16(body, 0);
    body += item.name + stored;
    put32(directory, 0x02014b50);
    // The high byte of "version made by" is 3 (Unix). This tells a reader that the external
    // attributes carry a Unix mode.
    put16(directory, 3 << 8 | 20), put16(directory, 20), put16(directory, 0x800);
    put16(directory, item.deflated ? 8 : 0), put16(directory, 0), put16(directory, 0);
    put32(directory, crc ^ item.crc_xor),
        put32(directory, static_cast<std::uint32_t>(stored.size()));
    put32(directory, size);
    put16(directory, static_cast<unsigned>(item.name.size())), put16(directory, 0),
        put16(directory, 0);
    // Disk number and internal attributes are zero. The mode is shifted into the high half of the
    // external attributes, and offset points back to the local header.
    put16(directory, 0), put16(directory, 0), put32(directory, item.unix_mode << 16),
        put32(directory, offset);
    directory += item.name;
  }
  // The end record: disk numbers 0, the entry count for this disk and in total, the directory's
  // size, and its offset, which equals body.size() because the directory starts right after the
  // body. The comment length is 0.
  std::string zip = body + directory;
  put32(zip, 0x06054b50);
  put16(zip, 0), put16(zip, 0), put16(zip, static_cast<unsigned>(items.size()));
  put16(zip, static_cast<unsigned>(items.size()));
  put32(zip, static_cast<std::uint32_t>(directory.size())),
      put32(zip, static_cast<std::uint32_t>(body.size()));
  put16(zip, 0);
  return zip;
}

TEST(ZipReader, EntriesStoredAndDeflatedComeBackWhole) {
  // 5000 equal bytes deflate to a small stream. A cap of 10000 stays above the inflated size, so
  // only the inflation itself is tested.
  const std::string text(5000, 'x');
  const std::string zip =
      make_zip({{"a/stored.txt", "stored bytes"}, {"a/deflated.txt", text, true}});
  const zip_archive archive = read_zip_directory(zip);
  ASSERT_EQ(archive.problem, "");
  ASSERT_EQ(archive.entries.size(), 2u);
  EXPECT_EQ(read_zip_entry(zip, archive.entries[0], 100).bytes, "stored bytes");
  const entry_bytes inflated = read_zip_entry(zip, archive.entries[1], 10000);
  EXPECT_EQ(inflated.problem, "");
  EXPECT_EQ(inflated.bytes, text);
}

TEST(ZipReader, KindsOfEntries) {
  // Mode 040755 marks a directory and 0120777 a symbolic link. The link's data is its target text,
  // which this test never reads.
  const std::string zip = make_zip(
      {{"s/", "", false, 040755}, {"s/link", "/etc/passwd", false, 0120777}, {"s/file", "f"}});
  const zip_archive archive = read_zip_directory(zip);
  ASSERT_EQ(archive.entries.size(), 3u);
  EXPECT_TRUE(archive.entries[0].is_directory);
  EXPECT_TRUE(archive.entries[1].is_link);
  EXPECT_FALSE(archive.entries[2].is_link || archive.entries[2].is_directory);
}

// An entry is read only when whole and as stated: each way it can fail says so and gives nothing.
TEST(ZipReader, AnEntryThatIsNotAsStatedGivesNoBytes) {
  // 1 MiB of one byte compresses very well. The first case states its true size, which exceeds the
  // 1000-byte cap. The second states 100, so inflating past 100 bytes must be caught as damage.
  const std::string big(1 << 20, 'a');
  struct case_ {
    const char* what;
    zip_item item;
    std::size_t cap;
    const char* problem;
  } cases[] = {
      {"larger than the cap", {"big", big, true}, 1000, "it is larger than 1000 bytes"},
      {"inflates past its stated size",
       {"bomb", big, true, 0100644, 100},
       1000,
       "its compressed data is damaged"},
      {"checksum spoiled",
       {"crc", "text", false, 0100644, UINT32_MAX, 1},
       100,
       "its checksum does not match"},
      {"stated shorter than stored",
       {"short", "text", false, 0100644, 2},
       100,
       "its checksum does not match"},
  };
  // Each case gets its own one-entry archive. The directory must still read cleanly, so only the
  // entry read reports the problem.
  for (const case_& c : cases) {
    const std::string zip = make_zip({c.item});
    const zip_archive archive = read_zip_directory(zip);
    ASSERT_EQ(archive.entries.size(), 1u) << c.what;
    const entry_bytes read = read_zip_entry(zip, archive.entries[0], c.cap);
    EXPECT_EQ(read.problem, c.problem) << c.what;
    EXPECT_EQ(read.bytes, "") << c.what;
  }
}

TEST(ZipReader, WhatIsNoArchiveIsSaid) {
  const std::string good = make_zip({{"a/b", "c"}});
  // The inputs are: empty; too short for an end record; zeros with no signature; the end record
  // missing its last byte; and the first 30 bytes (exactly one fixed local header) cut off, so
  // every stated offset points 30 bytes too far.
  const std::string cases[] = {"", "PK", std::string(100, '\0'), good.substr(0, good.size() - 1),
                               good.substr(30)};
  for (const std::string& bytes : cases) {
    const zip_archive archive = read_zip_directory(bytes);
    EXPECT_NE(archive.problem, "") << bytes.size();
    EXPECT_TRUE(archive.entries.empty());
  }
}

// --- names ---

TEST(Names, StudentOfAFolder) {
  // A folder loses its trailing underscore-digits-assignsubmission_file suffix only when the
  // digits are all digits, the name before them is not empty, and nothing follows the suffix's
  // optional underscore. Otherwise it comes back unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"Ann Lee_123456_assignsubmission_file_", "Ann Lee"},
      {"Ann_Lee_7_assignsubmission_file_", "Ann_Lee"},
      {"Zoë_42_assignsubmission_file", "Zoë"},
      {"Ann Lee", "Ann Lee"},
      {"Ann_x1_assignsubmission_file_", "Ann_x1_assignsubmission_file_"},
      {"_12_assignsubmission_file_", "_12_assignsubmission_file_"},
      {"Ann_12_assignsubmission_file_extra", "Ann_12_assignsubmission_file_extra"},
  };
  for (const auto& [folder, student] : cases)
    EXPECT_EQ(student_of_folder(folder), student) << folder;
}

TEST(Names, SafeFileNames) {
  // taken is shared by every case in turn, so the order matters. The second "Ann Lee" case clashes
  // with both "Ann_Lee" and "ann_lee-2", which is why the collision check must ignore case.
  std::set<std::string> taken;
  const std::pair<const char*, const char*> cases[] = {
      {"Ann Lee", "Ann_Lee"},   {"ann lee", "ann_lee-2"},         {"Zoë", "Zo_"},
      {"../../etc", "_.._etc"}, {"a/b\\c:d", "a_b_c_d"},          {".hidden", "hidden"},
      {"CON", "student_CON"},   {"com1.txt", "student_com1.txt"}, {"", "student_"},
      {"Ann Lee", "Ann_Lee-3"},
  };
  for (const auto& [student, file] : cases)
    EXPECT_EQ(safe_file_name(student, taken), file) << student;
}

TEST(Names, CsvFieldsAndUtf8) {
  // Quoting is applied only when a comma, quote or newline appears, and each inner quote is
  // doubled.
  EXPECT_EQ(csv_field("plain"), "plain");
  EXPECT_EQ(csv_field("a,b"), "\"a,b\"");
  EXPECT_EQ(csv_field("say \"x\""), "\"say \"\"x\"\"\"");
  EXPECT_EQ(csv_field("two\nlines"), "\"two\nlines\"");
  EXPECT_EQ(valid_utf8("Zo\xC3\xAB"), "Zo\xC3\xAB");
  // The literal is split so that 'b' is not read as part of the \xFF hex escape. Each bad byte
  // becomes U+FFFD (EF BF BD), so the overlong C0 AF pair gives two replacements.
  EXPECT_EQ(valid_utf8("a\xFF"
                       "b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(valid_utf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(html_text("<a href='x'>&\"</a>"), "&lt;a href=&#39;x&#39;&gt;&amp;&quot;&lt;/a&gt;");
}

// --- the in-memory host's directories, as the checker walks them ---

TEST(MemoryHost, ListsAndMakesDirectories) {
  // Only files are entered. /class/Ann is never made, yet it must be listed as a directory implied
  // by a file's path.
  textio::memory_platform host;
  host.files["/class/Ann/coords.dat"].data = "x";
  host.files["/class/notes.txt"].data = "n";
  ASSERT_EQ(make_directories(host, "/class/Ned"), textio::failure::none);
  const listing_outcome listed = list_directory(host, "/class");
  ASSERT_EQ(listed.error, textio::failure::none);
  std::vector<std::string> seen;
  // The kind is cast to a char and prefixed to the name, so the expectation also checks the order:
  // sorted by name, with the made directory included.
  for (const listed_entry& e : listed.entries)
    seen.push_back(std::string(1, static_cast<char>(e.kind)) + e.name);
  EXPECT_EQ(seen, (std::vector<std::string>{"dAnn", "dNed", "fnotes.txt"}));
  EXPECT_EQ(list_directory(host, "/nowhere").error, textio::failure::file_not_found);
  EXPECT_EQ(host.make_directory("/class/notes.txt"), textio::failure::file_exists);
}

TEST(MemoryHost, AListingLargerThanTheRoomIsCountedWhole) {
  textio::memory_platform host;
  // 500 names of about 28 bytes each far exceed a 64-byte buffer. The host must report a count
  // above the room given, and the checker's list_directory must still return every entry.
  for (int i = 0; i < 500; ++i)
    host.files["/d/a_rather_long_file_name_" + std::to_string(i)].data = "";
  char small[64];
  const textio::io_result r = host.list_directory("/d", small, sizeof small);
  ASSERT_EQ(r.error, textio::failure::none);
  EXPECT_GT(r.count, 64);
  EXPECT_EQ(list_directory(host, "/d").entries.size(), 500u);
}

// --- judging what the program writes ---

std::string session(const std::string& answers) {
  // Feeds answers as the program's input. With no coordinate file, an empty string is returned,
  // which judge then sees as the file's text.
  in_process_run run(answers);
  run.run();
  return run.coords().value_or("");
}

// Whatever the answers, a file the program wrote is never taken for an edit: the records laid
// out again for its numbers (the North-South distance within what the shown y allows) are its own.
TEST(Judge, WhatTheProgramWritesIsNeverEdited) {
  // A fixed seed makes any failing session repeatable. Each of the 400 sessions answers "y" seven
  // times with x, a lower bound x - 10^s and an upper bound x + 10^s. Since s lies in [-3, 3], the
  // gaps run from 0.001 to 1000.
  std::mt19937 random(20261213);
  std::uniform_real_distribution<double> root(-5.0, 60.0), spread(-3.0, 3.0);
  for (int s = 0; s < 400; ++s) {
    std::string answers;
    for (int i = 0; i < 7; ++i) {
      const double x = root(random);
      char line[160];
      std::snprintf(line, sizeof line, "y\n%.6f %.6f %.6f\n", x,
                    x + std::pow(10.0, spread(random)) * -1, x + std::pow(10.0, spread(random)));
      answers += line;
    }
    hand_in student;
    student.student = "s";
    student.coords = session(answers);
    const judgement j = judge(student);
    // On failure, the answers and the judge's first problem are printed so the session can be
    // replayed.
    EXPECT_NE(j.outcome, verdict::edited) << answers << j.first_problem;
    EXPECT_NE(j.outcome, verdict::unreadable) << answers << j.first_problem;
    EXPECT_EQ(j.complete, 7);
  }
}

TEST(Judge, RightAnswersGiveTheRightYOfEachRoot) {
  // For each root, the right answers must write, on the third record line, the y that the checker
  // expects, and the root's own value must be recognised as that root's index.
  const auto& right_y = right_y_records();
  for (std::size_t r = 0; r < ROOTS.size(); ++r) {
    const std::vector<std::string> lines = record_lines(session(ROOTS[r].right));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2], right_y[r]) << ROOTS[r].name;
    EXPECT_EQ(root_surveyed(ROOTS[r].value), static_cast<int>(r));
  }
  EXPECT_EQ(root_surveyed(-1.6134), -1);  // between the close pair: neither
  EXPECT_EQ(root_surveyed(0.0), -1);
  EXPECT_EQ(root_surveyed(-1.6131), 2);  // -1.613153 cut to four decimals
  EXPECT_EQ(root_surveyed(3.1417), 6);   // 3.1418 typed, stored just below itself
  EXPECT_EQ(root_surveyed(3.1416), 6);
}

}  // namespace
}  // namespace survey_check
