// Message file: the search in the current directory and along PATH, the validation of header and
// phrases, the reading of records, and a failure of every platform call in turn.
#include "textio/report/message_file.h"
#include "textio/run/statement_entry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "message_file_fixture.h"
#include "support/memory_run_test.h"
#include "support/platform_double.h"
#include "survey/identity.h"
#include "textio/run/run_context.h"

namespace textio {
namespace {

using testing_support::message_file_image;

// Each file found carries its own path as phrase 257, so the test can tell which one was read.
std::string marked_file(const std::string& path) {
  // The path goes into the before_line record of an otherwise whole image, so the file still
  // validates and the phrase read back tells which candidate was opened.
  return message_file_image().set_record(phrase::before_line, path).bytes();
}

// The fixture's host, the_run and restart() serve every test below; restart() returns the run to
// not_looked_for and closes the file it held.
class MessageFileTest : public testing_support::memory_run_test {};

TEST_F(MessageFileTest, SearchesCurrentDirectoryThenPathEntriesInOrder) {
  // An entry of exactly longest_path_entry characters is still joined and searched; one character
  // more and the entry is skipped, as the rows on 1014 and 1015 characters show.
  const std::string long_entry(longest_path_entry, 'p');
  const std::string too_long_entry(longest_path_entry + 1, 'q');
  struct row {
    const char* what;
    std::vector<std::string> files;
    std::optional<std::string> path;
    error_text_state expected;
    std::string found;  // the path of the file read, when ready
  };
  // PATH is split only at ':' and joined with '/'. Empty entries are skipped, not read as the
  // current directory, so "/coord.err" is never found. A whole value of 1024 characters or more is
  // not searched at all: 1018 x's plus ":dir1" makes 1023 and finds dir1, while 1019 x's makes
  // 1024 and does not.
  const row rows[] = {
      {"bare name first",
       {"coord.err", "dir1/coord.err"},
       "dir1",
       error_text_state::ready,
       "coord.err"},
      {"first entry that holds it",
       {"dir1/coord.err", "dir2/coord.err"},
       "dir1:dir2",
       error_text_state::ready,
       "dir1/coord.err"},
      {"entry ending in a slash",
       {"dir2/coord.err"},
       "dir1:dir2/",
       error_text_state::ready,
       "dir2/coord.err"},
      {"PATH not set", {"dir1/coord.err"}, std::nullopt, error_text_state::cannot_open, ""},
      {"empty PATH", {"/coord.err"}, "", error_text_state::cannot_open, ""},
      {"empty entries skipped", {"/coord.err"}, "::dir9:", error_text_state::cannot_open, ""},
      {"empty entries between good ones",
       {"dir2/coord.err"},
       ":dir1::dir2:",
       error_text_state::ready,
       "dir2/coord.err"},
      {"semicolon is part of the entry",
       {"dir1;dir2/coord.err"},
       "dir1;dir2",
       error_text_state::ready,
       "dir1;dir2/coord.err"},
      {"no backslash join", {"dir1\\coord.err"}, "dir1", error_text_state::cannot_open, ""},
      {"entry of 1014 characters",
       {long_entry + "/coord.err"},
       long_entry,
       error_text_state::ready,
       long_entry + "/coord.err"},
      {"entry of 1015 characters skipped",
       {too_long_entry + "/coord.err"},
       too_long_entry,
       error_text_state::cannot_open,
       ""},
      {"value of 1023 characters searched",
       {"dir1/coord.err"},
       std::string(1018, 'x') + ":dir1",
       error_text_state::ready,
       "dir1/coord.err"},
      {"value of 1024 characters not searched",
       {"dir1/coord.err"},
       std::string(1019, 'x') + ":dir1",
       error_text_state::cannot_open,
       ""},
      {"value far longer not searched",
       {"dir1/coord.err"},
       "dir1:" + std::string(5000, 'x'),
       error_text_state::cannot_open,
       ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Files and environment are cleared for each row, so no file or PATH left over from an earlier
    // row can be found.
    host.files.clear();
    host.environment.clear();
    for (const std::string& f : r.files)
      host.files[f].data = marked_file(f);
    if (r.path) host.environment["PATH"] = *r.path;
    locate_error_text_file(*the_run);
    EXPECT_EQ(current_error_text_state(*the_run), r.expected);
    if (r.expected == error_text_state::ready) {
      // Phrase 257 holds at most 31 characters, so a long path such as the 1014-character entry's
      // is compared by its first 31 only.
      EXPECT_EQ(std::string(phrase_text(*the_run, phrase::before_line)), r.found.substr(0, 31));
    }
    // Without the restart the next row's locate would begin from the state this row left.
    restart();
  }
}

TEST_F(MessageFileTest, HeaderAndEveryPhraseRecordMustBeThereInFull) {
  struct row {
    std::string what;
    std::string bytes;
    error_text_state expected;
  };
  // Bytes after the signature still pass, while another version, base name or letter case fails; a
  // file cut anywhere inside the header record is incompatible.
  std::vector<row> rows = {
      {"whole file", message_file_image().bytes(), error_text_state::ready},
      {"other version", message_file_image().set_record(0, "#coord 3.01").bytes(),
       error_text_state::incompatible},
      {"other base name", message_file_image().set_record(0, "#cword 3.00").bytes(),
       error_text_state::incompatible},
      {"upper case", message_file_image().set_record(0, "#COORD 3.00").bytes(),
       error_text_state::incompatible},
      {"signature with more after it", message_file_image().set_record(0, "#coord 3.00xyz").bytes(),
       error_text_state::ready},
      {"empty file", "", error_text_state::incompatible},
      {"header one byte short", message_file_image().cut_to(151).bytes(),
       error_text_state::incompatible},
      {"unread records hold anything",
       message_file_image().set_record(263, std::string(152, '\xff')).set_record(266, "%").bytes(),
       error_text_state::ready},
  };
  // end is the offset just past record p, so cut_to(end - 1) drops only that record's last byte;
  // each phrase record must be present in full or the whole file is incompatible.
  for (const phrase_record& p : phrase_records) {
    const std::size_t end = (p.record + 1) * message_record_size;
    rows.push_back({"phrase " + std::to_string(p.record) + " one byte short",
                    message_file_image().cut_to(end - 1).bytes(), error_text_state::incompatible});
  }
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    host.files["coord.err"].data = r.bytes;
    locate_error_text_file(*the_run);
    EXPECT_EQ(current_error_text_state(*the_run), r.expected);
    restart();
  }
}

TEST_F(MessageFileTest, PhraseIsItsRecordsFirstBytesUpToNulOrItsLength) {
  struct row {
    std::uint16_t record;
    std::string raw;
    std::string expected;
  };
  // Each phrase keeps at most its own length: 15 characters for record 256, 31 for 257 and 63 for
  // 264, and fewer when a NUL comes first, as in "ab\0cd".
  const row rows[] = {
      {256, std::string(100, 'a'), std::string(15, 'a')},
      {257, std::string(100, 'b'), std::string(31, 'b')},
      {264, std::string(100, 'c'), std::string(63, 'c')},
      {260, std::string("ab\0cd", 5), "ab"},
      {262, "", ""},
  };
  message_file_image image;
  for (const row& r : rows)
    image.set_record(r.record, r.raw);
  host.files["coord.err"].data = image.bytes();
  locate_error_text_file(*the_run);
  ASSERT_EQ(current_error_text_state(*the_run), error_text_state::ready);
  for (const row& r : rows)
    EXPECT_EQ(std::string(phrase_text(*the_run, r.record)), r.expected) << r.record;
  // Records outside the phrase list, such as 263 and 255, read as empty text.
  EXPECT_STREQ(phrase_text(*the_run, 263), "");
  EXPECT_STREQ(phrase_text(*the_run, 255), "");
}

TEST_F(MessageFileTest, RecordsReadWhileReadyAndFileStaysOpenUntilReset) {
  // Error number 113 is stored in record 112, so the reads below ask for index 112.
  host.files["coord.err"].data = message_file_image().message(113, "Bad number", 1, {3, 4}).bytes();
  unsigned char record[message_record_size];
  // Before locate_error_text_file has run there is no open file, and the read fails instead of
  // opening one.
  EXPECT_FALSE(read_message_record(*the_run, 112, record));  // not looked for yet
  locate_error_text_file(*the_run);
  ASSERT_EQ(current_error_text_state(*the_run), error_text_state::ready);
  EXPECT_EQ(host.open_handles(), 1u);
  ASSERT_TRUE(read_message_record(*the_run, 112, record));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record)), "Bad number");
  EXPECT_EQ(record[message_class_offset], 1);
  EXPECT_EQ(record[message_references_offset], 3);
  EXPECT_EQ(record[message_references_offset + 1], 4);
  EXPECT_EQ(record[message_references_offset + 2], 0);
  // The file is cut to end 10 bytes into record 112; a record that can no longer be read whole
  // gives false, even though the state stays ready.
  host.files["coord.err"].data.resize(112 * message_record_size + 10);  // shrinks under us
  EXPECT_FALSE(read_message_record(*the_run, 112, record));
  restart();
  // The file opened by the locate stays open until the restart closes it.
  EXPECT_EQ(host.open_handles(), 0u);
  EXPECT_EQ(current_error_text_state(*the_run), error_text_state::not_looked_for);
}

// Every platform call of the search and validation failed in turn: a failed open leaves the
// file unfound, any later failure makes it incompatible, and nothing else happens.
TEST_F(MessageFileTest, EachFailedPlatformCallGivesAFallbackState) {
  host.files["coord.err"].data = message_file_image().bytes();
  fault_platform counting(host);
  long calls = 0;
  {
    run_context counted(counting, survey::SETTINGS);
    locate_error_text_file(counted);
    ASSERT_EQ(current_error_text_state(counted), error_text_state::ready);
    calls = static_cast<long>(counting.calls.size());
    EXPECT_EQ(calls, 1 + 2 * 12);  // the open, then a seek and a read for each of 12 records
  }
  // Call n fails in a fresh run: call 1 is the open, which gives cannot_open, and every later seek
  // or read gives incompatible.
  for (long n = 1; n <= calls; ++n) {
    SCOPED_TRACE(n);
    fault_platform faulty(host);
    faulty.fail_at = n;
    run_context fresh(faulty, survey::SETTINGS);
    locate_error_text_file(fresh);
    EXPECT_EQ(current_error_text_state(fresh),
              n == 1 ? error_text_state::cannot_open : error_text_state::incompatible);
  }
  // After every failure path no handle stays open in the host.
  EXPECT_EQ(host.open_handles(), 0u);
}

}  // namespace
}  // namespace textio
