// Run frame in-process on the in-memory host: the coordinate file's open and close statuses,
// replacing old contents, write-out failures, the stop's closing order, the pause and the exit.
#include "textio/statements/run_frame.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdlib>
#include <optional>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "support/memory_run_test.h"
#include "support/platform_double.h"
#include "support/survey_texts.h"
#include "survey/identity.h"
#include "textio/host/posix/posix_host.h"
#include "textio/run/run.h"
#include "textio/run/run_context.h"
#include "textio/run/statement_entry.h"
#include "textio/statements/statement_run.h"
#include "textio/units/units.h"

namespace textio {
namespace {

using test_texts::pause_texts;

// The name the program gives its file: only a name under c:\temp is mapped into the host's
// temporary directory, keeping just its last part, as ProgramDirectoryMapsToTheTemporaryDirectory
// shows case by case.
constexpr char program_file[] = "c:\\temp\\coords.dat";
// TMPDIR for the fixture's host, so that program_file lands at host_file below.
constexpr char private_tmp[] = "/mem/tmp";
const std::string host_file = "/mem/tmp/coords.dat";

// Puts bytes into a unit's buffer the way an output statement does.
status put_bytes(unit_table& table, unit_connection& c, const std::string& bytes) {
  // The write is prepared once before any byte, and the first status that is not ok is returned at
  // once, so the bytes after a failure are never appended.
  const status prepared = prepare_for_write(table, c);
  if (prepared != st::ok) return prepared;
  for (char b : bytes) {
    const status s = append_byte(table, c, b);
    if (s != st::ok) return s;
  }
  return st::ok;
}

// The console output between two records: the last record written, its line end pending.
unit_connection& console_output_with(unit_table& table, const std::string& record) {
  // connect_console hands the connection back through `out`; the EXPECT lets the test go on and
  // report rather than stop when the connect fails.
  unit_connection* out = nullptr;
  EXPECT_EQ(connect_console(table, console_output_unit, out), st::ok);
  EXPECT_EQ(put_bytes(table, *out, record), st::ok);
  // Marks the record's line end as still owed; a later stop or pause writes the "\r\n" before
  // anything else, as the 21-byte first write in the pause table shows (19 bytes of text plus 2).
  out->at.control_pending = true;
  return *out;
}

// The console input after a read: its buffer holds bytes read, which must never be written.
unit_connection& console_input_after_read(unit_table& table, const std::string& bytes) {
  unit_connection* in = nullptr;
  EXPECT_EQ(connect_console(table, console_input_unit, in), st::ok);
  // Fills the buffer directly, with no host read, so the bytes sit there exactly as a read would
  // have left them.
  std::copy(bytes.begin(), bytes.end(), in->at.buffer);
  in->at.fill = bytes.size();
  // Marked as read so that the stop treats the buffer as input and writes none of it.
  in->at.last = last_operation::read;
  return *in;
}

// Drains standard input in 256-byte blocks until a read brings back no bytes, giving what a pause
// left unread.
std::string remaining_input(platform& host) {
  std::string rest;
  char block[256];
  for (io_result r;
       (r = host.read(host.std_handle(std_stream::input), block, sizeof block)).count > 0;)
    rest.append(block, static_cast<std::size_t>(r.count));
  return rest;
}

// The fixture's host keeps its files in a private TMPDIR of its own.
class RunFrame : public testing_support::memory_run_test {
 protected:
  // Each test starts on a fresh host, set up as for every table row.
  RunFrame() { start_on_a_fresh_host(); }
  // A fresh host and run for the next row of a table.
  void start_on_a_fresh_host() {
    // The previous run is ended before its host is replaced; TMPDIR is set before restart() so
    // that every open maps into /mem/tmp.
    end_run();
    host = memory_platform{};
    host.environment["TMPDIR"] = private_tmp;
    restart();
  }
  // True only for the exact host path, so a file created under any other name does not count.
  bool file_exists() const { return mem.files.count(host_file) == 1; }
  std::string file_data() { return mem.files[host_file].data; }

  // The fixture's host seen as a memory_platform, for its files, output and open-handle count.
  memory_platform& mem = host;
};

TEST_F(RunFrame, OpenStatuses) {
  using setup = std::function<void(memory_platform&)>;
  // Builds a setup that puts f at host_file before the open, so the row can check what the open
  // does to old contents.
  const auto old_file = [](memory_platform::file f) {
    return [f](memory_platform& m) { m.files[host_file] = f; };
  };
  const auto nothing = [](memory_platform&) {};
  struct row {
    const char* what;
    std::int32_t unit;
    std::string name;
    setup prepare;
    status expected;
    bool file_after;
    std::string data_after;
  };
  // Blank and tab before the name, and blank, CR and two NULs after it; the length form of the
  // constructor keeps the NULs, which a plain literal would end at. The row expects the stored
  // name to be program_file, so all of it is stripped.
  const std::string padded = std::string(" \t") + program_file + std::string(" \r\0\0", 4);
  const row rows[] = {
      {"new file", 3, program_file, nothing, st::ok, true, ""},
      {"old contents replaced", 3, program_file, old_file({"old contents\r\n"}), st::ok, true, ""},
      {"padded name", 3, padded, nothing, st::ok, true, ""},
      {"lowest unit", 0, program_file, nothing, st::ok, true, ""},
      {"highest unit", 32767, program_file, nothing, st::ok, true, ""},
      {"unit below range", -1, program_file, nothing, st::bad_unit_number, false, ""},
      {"unit above range", 32768, program_file, nothing, st::bad_unit_number, false, ""},
      {"statement in progress", 3, program_file,
       [this](memory_platform&) { the_run->statement.emplace<output_statement>(); },
       st::statement_in_progress, false, ""},
      {"empty name", 3, "", nothing, st::empty_file_name, false, ""},
      {"only blanks and NULs", 3, std::string(" \t\0 \0", 5), nothing, st::empty_file_name, false,
       ""},
      {"locked by another process", 3, program_file, old_file({"held\r\n", false, true}),
       st::sharing_violation, true, "held\r\n"},
      {"read-only file", 3, program_file, old_file({"kept\r\n", true, false}), st::cannot_open,
       true, "kept\r\n"},
      // Both come from the host as path_not_found (the host contract test shows it).
      {"missing directory, or a file in its place", 3, program_file,
       [](memory_platform& m) { m.missing_directories["/mem/tmp/"] = failure::path_not_found; },
       st::cannot_open, false, ""},
      {"no more search handles", 3, program_file,
       [](memory_platform& m) {
         // A failure the host reports for the directory is passed through as the status of the
         // same name, unlike path_not_found above, which becomes cannot_open.
         m.missing_directories["/mem/tmp/"] = failure::no_more_search_handles;
       },
       st::no_more_search_handles, false, ""},
      {"file not found", 3, program_file,
       [](memory_platform& m) { m.missing_directories["/mem/tmp/"] = failure::file_not_found; },
       st::file_not_found, false, ""},
      {"file exists", 3, program_file,
       [](memory_platform& m) { m.missing_directories["/mem/tmp/"] = failure::file_exists; },
       st::file_exists, false, ""},
      {"symbolic link survived the delete", 3, program_file,
       [](memory_platform& m) {
         // Keyed on the file itself rather than its directory: access_denied there stands for a
         // link left in place, and the open reports cannot_open.
         m.missing_directories["/mem/tmp/coords.dat"] = failure::access_denied;
       },
       st::cannot_open, false, ""},
  };
  // Every row runs on a fresh host, and prepare changes that host, or the new run, before the
  // open.
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    start_on_a_fresh_host();
    r.prepare(mem);

    // Passing data and size lets the NULs inside the padded and blank names reach open_unit.
    const status s = open_unit(r.unit, r.name.data(), r.name.size(), "REPLACE");

    EXPECT_EQ(s, r.expected);
    EXPECT_EQ(file_exists(), r.file_after);
    if (r.file_after) {
      EXPECT_EQ(file_data(), r.data_after);
    }
    // The newest connection is at the head: on success the one just made, on failure the
    // connection held for the report.
    unit_connection* c = the_run->list.head;
    if (r.expected == st::ok) {
      ASSERT_EQ(find_unit(*the_run, r.unit), c);
      EXPECT_STREQ(c->id.name, program_file);
      EXPECT_EQ(c->id.mode, record_end_mode::immediate);
      EXPECT_FALSE(c->id.device);
      EXPECT_FALSE(c->id.read_only);
      EXPECT_EQ(c->at.capacity, default_buffer_size);
      EXPECT_EQ(c->at.origin, 0);
      // On success exactly one host handle, the file's, stays open until the close.
      EXPECT_EQ(mem.open_handles(), 1u);
    } else if (r.expected == st::bad_unit_number || r.expected == st::statement_in_progress) {
      // A bad unit number or a statement already running is refused before any connection is made,
      // so the list stays empty.
      EXPECT_EQ(c, nullptr);
    } else {
      // Held for the report with its name and number, answering to no unit.
      ASSERT_NE(c, nullptr);
      EXPECT_TRUE(c->failed);
      EXPECT_EQ(c->id.unit, r.unit);
      // An empty name is held as "", while every other failure keeps the program's name, padding
      // gone.
      EXPECT_STREQ(c->id.name, r.expected == st::empty_file_name ? "" : program_file);
      EXPECT_EQ(find_unit(*the_run, r.unit), nullptr);
      EXPECT_EQ(the_run->statement_unit, c);
      EXPECT_EQ(mem.open_handles(), 0u);
      // find_unit skips the failed connection, so closing its unit acts as on a unit never
      // connected and returns ok, leaving the held entry at the head.
      EXPECT_EQ(close_unit(r.unit), st::ok);  // passes over the failed connection
      EXPECT_EQ(the_run->list.head, c);
    }
  }
}

TEST_F(RunFrame, CloseStatuses) {
  struct row {
    const char* what;
    std::int32_t unit;
    bool in_progress;
    status expected;
  };
  // Closing a unit that was never connected is ok; only numbers outside 0..32767, the console
  // output designation among them, and a statement in progress are refused.
  const row rows[] = {
      {"connected unit", 3, false, st::ok},
      {"unit never connected", 4, false, st::ok},
      {"unit below range", -1, false, st::bad_unit_number},
      {"console output designation", console_output_unit, false, st::bad_unit_number},
      {"unit above range", 32768, false, st::bad_unit_number},
      {"statement in progress", 3, true, st::statement_in_progress},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    start_on_a_fresh_host();
    ASSERT_EQ(open_unit(3, program_file, "REPLACE"), st::ok);
    if (r.in_progress) the_run->statement.emplace<output_statement>();
    EXPECT_EQ(close_unit(r.unit), r.expected);
    // Unit 3 goes only when it is the unit closed and the close succeeds; every other row leaves
    // its handle open.
    const bool closed = r.unit == 3 && r.expected == st::ok;
    EXPECT_EQ(find_unit(*the_run, 3) == nullptr, closed);
    EXPECT_EQ(mem.open_handles(), closed ? 0u : 1u);
  }
}

TEST_F(RunFrame, ReplacedFileHoldsOnlyTheNewRecordsWrittenInOneWriteAtClose) {
  // 10000 old bytes, so that anything the replace failed to remove would show in the file.
  mem.files[host_file] = {std::string(10000, 'o')};
  // Records host calls from here on, so the numbering starts after the setup.
  fault_platform& counted = calls_from_here();

  ASSERT_EQ(open_unit(3, program_file, "REPLACE"), st::ok);
  std::string records;
  // 35 records: nine of 12 bytes and twenty-six of 13, 446 bytes in all, written without one write
  // reaching the file.
  for (int i = 1; i <= 35; ++i)
    records += "Location " + std::to_string(i) + "\r\n";
  ASSERT_EQ(put_bytes(*the_run, *find_unit(*the_run, 3), records), st::ok);
  EXPECT_EQ(file_data(), "") << "nothing reaches the file before the close";

  // Only the calls made by the close are kept, and among them must be exactly one write.
  const std::size_t before_close = counted.calls.size();
  EXPECT_EQ(close_unit(3), st::ok);

  EXPECT_EQ(file_data(), records);
  const std::vector<std::string> close_calls(counted.calls.begin() + before_close,
                                             counted.calls.end());
  EXPECT_EQ(std::count(close_calls.begin(), close_calls.end(), "write"), 1);
  EXPECT_EQ(find_unit(*the_run, 3), nullptr);
  EXPECT_EQ(the_run->list.head, nullptr);
  EXPECT_EQ(mem.open_handles(), 0u);
}

TEST_F(RunFrame, FullBuffersAreWrittenAtAdvancingOrigins) {
  // Set on the run before the open, so the new connection takes a 32-byte buffer.
  the_run->settings.buffer_size = 32;
  ASSERT_EQ(open_unit(3, program_file, "REPLACE"), st::ok);
  std::string bytes;
  for (int i = 0; i < 100; ++i)
    bytes += static_cast<char>('a' + i % 26);
  ASSERT_EQ(put_bytes(*the_run, *find_unit(*the_run, 3), bytes), st::ok);
  // 100 bytes fill the buffer three times; each full buffer is written as it fills, at origins 0,
  // 32 and 64, giving 96 bytes, and the last 4 wait for the close.
  EXPECT_EQ(file_data(), bytes.substr(0, 96));
  EXPECT_EQ(close_unit(3), st::ok);
  EXPECT_EQ(file_data(), bytes);
}

// A medium mounted read-only: nothing is deleted or opened for writing.
class read_only_medium : public memory_platform {
 public:
  // Every delete fails as write-protected, so the old file is never removed.
  failure delete_file(const char*) override { return failure::write_protected; }
  open_result open_file(const char* path, open_mode mode) override {
    // Only the read_write_always mode is refused; the others reach the in-memory host, which lets
    // an existing file be opened another way.
    if (mode == open_mode::read_write_always) return {null_handle, failure::write_protected};
    return memory_platform::open_file(path, mode);
  }
};

TEST_F(RunFrame, SurvivingOldFileIsCutOffAtTheFirstWrite) {
  memory_platform host;
  host.environment["TMPDIR"] = private_tmp;
  // The old file cannot be deleted, so the replace must cut it off itself.
  host.files[host_file] = {.data = "0123456789 old contents\r\n", .undeletable = true};
  run_context run(host, survey::SETTINGS);
  ASSERT_EQ(open_unit(3, program_file, "REPLACE"), st::ok);
  // The open leaves the surviving contents alone; they go only when the first write is prepared.
  EXPECT_EQ(host.files[host_file].data, "0123456789 old contents\r\n");
  ASSERT_EQ(put_bytes(run, *find_unit(run, 3), "new\r\n"), st::ok);
  EXPECT_EQ(host.files[host_file].data, "");
  EXPECT_EQ(close_unit(3), st::ok);
  EXPECT_EQ(host.files[host_file].data, "new\r\n");
}

TEST_F(RunFrame, ReadOnlyMediumConnectsForReadingAndTheFirstWriteFails) {
  struct row {
    const char* what;
    bool file_present;
    status open_status;
  };
  const row rows[] = {
      {"file present", true, st::ok},
      {"file absent", false, st::cannot_open},
  };
  // Each row builds its own host and run; the open reports ok only when a file is there to open
  // without writing.
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    read_only_medium host;
    host.environment["TMPDIR"] = private_tmp;
    if (r.file_present) host.files[host_file] = {"on the medium\r\n"};
    run_context run(host, survey::SETTINGS);

    EXPECT_EQ(open_unit(3, program_file, "REPLACE"), r.open_status);
    if (r.open_status == st::ok) {
      unit_connection* c = find_unit(run, 3);
      ASSERT_NE(c, nullptr);
      EXPECT_TRUE(c->id.read_only);
      // Both writes fail, the second as the first, and the file on the medium stays as it was.
      EXPECT_EQ(put_bytes(run, *c, "x"), st::write_failed);
      EXPECT_EQ(put_bytes(run, *c, "y"), st::write_failed);
      EXPECT_EQ(close_unit(3), st::ok);
      EXPECT_EQ(host.files[host_file].data, "on the medium\r\n");
    }
    // Whether the open worked or not, no handle stays open.
    EXPECT_EQ(host.open_handles(), 0u);
  }
}

// Opens unit 3 on an old file that survives the delete, writes one record and closes, on a
// host that fails one call; the first nonzero status stands.
status open_write_close(statement_run& table) {
  // The close runs even after a failed open or write: a unit never connected, or a failed
  // connection, closes with ok, so the open's or write's status is the one returned.
  status s = open_unit(table, 3, program_file, "REPLACE");
  if (s == st::ok) s = put_bytes(table, *find_unit(table, 3), "Location 1\r\n");
  const status closed = close_unit(table, 3);
  return s != st::ok ? s : closed;
}

TEST_F(RunFrame, EachFailingHostCallGivesItsStatus) {
  struct row {
    const char* call;
    bool last_of_its_name;  // otherwise the first
    bool short_write;
    status expected;
    std::string file_after;
    failure fails_with = failure::other;
  };
  const std::string old = "old contents that are longer\r\n";
  const row rows[] = {
      {"open_file", true, false, st::cannot_open, old},
      {"open_file", true, false, st::sharing_violation, old, failure::sharing_violation},
      {"open_file", true, false, st::cannot_open, old, failure::lock_failed},
      {"allocate", false, false, st::no_memory, old, failure::no_memory},
      {"file_size", true, false, st::cut_off_failed, old},
      {"truncate_at_position", true, false, st::cut_off_failed, old},
      {"seek", true, false, st::position_failed, ""},
      {"write", true, false, st::write_failed, ""},
      {"write", true, true, st::write_failed, "Location 1\r"},
      {"close", true, false, st::close_failed, "Location 1\r\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.call) + (r.short_write ? " (short)" : ""));
    // A clean run first, to number the calls.
    memory_platform clean;
    clean.environment["TMPDIR"] = private_tmp;
    clean.files[host_file] = {.data = old, .undeletable = true};
    fault_platform numbering(clean);
    run_context clean_run(numbering, survey::SETTINGS);
    ASSERT_EQ(open_write_close(clean_run), st::ok);
    const auto& calls = numbering.calls;
    // The reverse search finds the last call of that name; base() - 1 turns it back into a forward
    // iterator to that same call.
    const auto at = r.last_of_its_name ? std::find(calls.rbegin(), calls.rend(), r.call).base() - 1
                                       : std::find(calls.begin(), calls.end(), r.call);
    ASSERT_NE(at, calls.end());
    // Host calls are numbered from 1, so the index is raised by one for fail_at and short_at.
    const long number = static_cast<long>(at - calls.begin()) + 1;

    memory_platform host;
    host.environment["TMPDIR"] = private_tmp;
    host.files[host_file] = {.data = old, .undeletable = true};
    fault_platform failing(host);
    (r.short_write ? failing.short_at : failing.fail_at) = number;
    failing.fail_with = r.fails_with;
    run_context run(failing, survey::SETTINGS);

    EXPECT_EQ(open_write_close(run), r.expected);
    EXPECT_EQ(host.files[host_file].data, r.file_after);
    // Whichever call fails, every handle ends closed and unit 3 is gone.
    EXPECT_EQ(host.open_handles(), 0u);
    EXPECT_EQ(find_unit(run, 3), nullptr);
  }
}

TEST_F(RunFrame, FailedCloseIsHeldAndNotClosedAgain) {
  fault_platform& host = calls_from_here();
  // With memory calls left out of the numbering, the close's calls are seek, write and close, so
  // the third from here is the close.
  host.numbers_memory_calls = false;

  ASSERT_EQ(open_unit(3, program_file, "REPLACE"), st::ok);
  ASSERT_EQ(put_bytes(*the_run, *find_unit(*the_run, 3), "kept\r\n"), st::ok);
  host.fail_at = static_cast<long>(host.calls.size()) + 3;  // seek, write, close
  EXPECT_EQ(close_unit(3), st::close_failed);
  // The close is the last call made, so the record had already been written, as file_data below
  // shows.
  ASSERT_EQ(host.calls.back(), "close");

  unit_connection* held = the_run->list.head;
  ASSERT_NE(held, nullptr);
  EXPECT_TRUE(held->failed);
  EXPECT_EQ(held->id.unit, 3);
  EXPECT_STREQ(held->id.name, program_file);
  EXPECT_EQ(the_run->statement_unit, held);
  EXPECT_EQ(file_data(), "kept\r\n");

  // A second close and the stop find only the failed connection and make no host call; it stays at
  // the head for the report.
  const std::size_t before = host.calls.size();
  EXPECT_EQ(close_unit(3), st::ok);
  EXPECT_EQ(stop_run(), st::ok);
  EXPECT_EQ(host.calls.size(), before);
  EXPECT_EQ(the_run->list.head, held);
}

// The order a run connects its units: the file, then the console output, then the input.
struct run_units {
  unit_connection* file;
  unit_connection* output;
  unit_connection* input;
};
run_units connect_run_units(unit_table& table) {
  // Connected in this order, so the input is the newest and the file the oldest.
  EXPECT_EQ(open_unit(3, program_file, "REPLACE"), st::ok);
  unit_connection* file = find_unit(table, 3);
  EXPECT_EQ(put_bytes(table, *file, "Location 1\r\n"), st::ok);
  unit_connection& output = console_output_with(table, "Coordinates written");
  unit_connection& input = console_input_after_read(table, "1.5\r\n");
  return {file, &output, &input};
}

TEST_F(RunFrame, StopClosesNewestFirstAndLeavesConsoleHandlesOpen) {
  connect_run_units(*the_run);
  // Calls are recorded only from here, after the connecting, so the list below is the stop's
  // alone.
  fault_platform& host = calls_from_here();
  host.numbers_memory_calls = false;

  EXPECT_EQ(stop_run(), st::ok);

  // Input: nothing. Output: its line end and write-out. File: positioned write, then close.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"write", "seek", "write", "close"}));
  EXPECT_EQ(mem.output, "Coordinates written\r\n");
  EXPECT_EQ(file_data(), "Location 1\r\n");
  EXPECT_EQ(the_run->list.head, nullptr);
  EXPECT_EQ(mem.open_handles(), 0u);
}

TEST_F(RunFrame, StopHoldsTheFirstFailureOnlyAndReturnsIt) {
  const run_units u = connect_run_units(*the_run);
  fault_platform& host = calls_from_here();
  host.numbers_memory_calls = false;

  // Call 1 is the console output's write; calls 2 to 4 are the file's seek, write and close, as in
  // the test above.
  host.short_at = 1;  // the console output's write-out
  host.fail_at = 4;   // the file's close

  // The stop goes on after the first failure, closing the file too, and returns the first failure
  // only.
  EXPECT_EQ(stop_run(), st::write_failed);

  ASSERT_EQ(the_run->list.head, u.output);
  EXPECT_EQ(u.output->next, nullptr) << "the later failure and the good close are removed";
  EXPECT_TRUE(u.output->failed);
  EXPECT_STREQ(u.output->id.name, "STDOUT");
  EXPECT_EQ(the_run->statement_unit, u.output);
  EXPECT_EQ(file_data(), "Location 1\r\n");
  EXPECT_EQ(mem.open_handles(), 0u);
}

TEST_F(RunFrame, ClosingEverythingKeepsTheStatementsConnectionForTheReport) {
  const run_units u = connect_run_units(*the_run);
  // Marks the file as the running statement's connection, so it is kept after its close.
  the_run->statement_unit = u.file;

  EXPECT_EQ(close_all_units(*the_run), st::ok);

  // The file's close succeeded, yet its entry stays as the only one, still named and numbered,
  // while find_unit no longer finds it.
  ASSERT_EQ(the_run->list.head, u.file);
  EXPECT_EQ(u.file->next, nullptr);
  EXPECT_EQ(the_run->statement_unit, u.file);
  EXPECT_STREQ(u.file->id.name, program_file);
  EXPECT_EQ(u.file->id.unit, 3);
  EXPECT_EQ(find_unit(*the_run, 3), nullptr);
  EXPECT_EQ(file_data(), "Location 1\r\n");
  EXPECT_EQ(mem.open_handles(), 0u);
}

TEST_F(RunFrame, PauseWritesThreeTextsAndWaitsForOneLineOnlyAtATerminal) {
  struct row {
    const char* what;
    bool input_is_terminal;
    bool output_closed;
    std::string input;
    bool console_line_open;
    std::string output;
    std::vector<std::size_t> writes;
    long console_reads;
    std::string input_left;
  };
  // 100 bytes and a newline: one console read takes the first 79, and the rest stays in the input.
  const std::string long_line = std::string(100, 'z') + "\n";
  const row rows[] = {
      {"terminal",
       true,
       false,
       "anything typed\nnext\n",
       false,
       pause_texts,
       {1, 17, 25},
       1,
       "next\n"},
      {"redirected input", false, false, "typed\n", false, pause_texts, {1, 17, 25}, 0, "typed\n"},
      {"line longer than the read",
       true,
       false,
       long_line,
       false,
       pause_texts,
       {1, 17, 25},
       1,
       long_line.substr(79)},
      {"console line still open",
       false,
       false,
       "",
       true,
       "Coordinates written\r\n" + pause_texts,
       {21, 1, 17, 25},
       0,
       ""},
      {"closed standard output", true, true, "x\ny\n", false, "", {}, 1, "y\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    memory_platform host;
    host.input_is_terminal = r.input_is_terminal;
    host.output_closed = r.output_closed;
    host.input = r.input;
    fault_platform counted(host);
    run_context run(counted, survey::SETTINGS);
    if (r.console_line_open) console_output_with(run, "Coordinates written");

    // The middle of the three writes is this 17-byte text; with closed standard output nothing is
    // written, yet the terminal line is still read.
    pause_at_exit(run, "Program completed", 17);

    EXPECT_EQ(host.output, r.output);
    EXPECT_EQ(host.output_writes, r.writes);
    EXPECT_EQ(std::count(counted.calls.begin(), counted.calls.end(), "read_console"),
              r.console_reads);
    // Turned off before the draining, so that what is left is read as redirected input.
    host.input_is_terminal = false;
    EXPECT_EQ(remaining_input(counted), r.input_left);
  }
}

TEST_F(RunFrame, ExitPausesThenEndsWithTheStatus) {
  for (int code : {0, 4}) {
    SCOPED_TRACE(code);
    mem.output.clear();
    int exited = -1;
    try {
      // exit_run does not return: it pauses and then throws process_exit with the code.
      exit_run(code);
    } catch (const process_exit& e) {
      exited = e.code;
    }
    EXPECT_EQ(exited, code);
    EXPECT_EQ(mem.output, pause_texts);
  }
  mem.output.clear();
  // With the pause turned off, exit_run writes nothing before it throws.
  the_run->settings.pause_at_exit = false;
  EXPECT_THROW(exit_run(0), process_exit);
  EXPECT_EQ(mem.output, "");
}

// -1 only when start_run returns without throwing; every row expects a process_exit code.
int exit_code_of(platform& host, void (*main_procedure)(run_context&)) {
  try {
    start_run(host, survey::SETTINGS, main_procedure);
  } catch (const process_exit& e) {
    return e.code;
  }
  return -1;
}

// Globals, because main procedures are plain function pointers: only lambdas with no captures
// convert to them, so they cannot reach the test's locals.
std::size_t buffer_size_seen = 0;
fault_platform* fault_for_start = nullptr;

TEST_F(RunFrame, StartRunsTheMainProcedureAndEndsAsAfterAStop) {
  struct row {
    const char* what;
    void (*main_procedure)(run_context&);
    int exit_code;
    std::string output;
    std::string file;
  };
  const row rows[] = {
      {"stops and exits itself",
       [](run_context& run) {
         open_unit(3, program_file, "REPLACE");
         put_bytes(run, *find_unit(run, 3), "Location 1\r\n");
         console_output_with(run, "Done");
         if (stop_run() == st::ok) exit_run(0);
       },
       0, "Done\r\n" + pause_texts, "Location 1\r\n"},
      {"returns with units open",
       [](run_context& run) {
         buffer_size_seen = run.settings.buffer_size;
         open_unit(3, program_file, "REPLACE");
         put_bytes(run, *find_unit(run, 3), "Location 2\r\n");
         console_output_with(run, "Done");
       },
       0, "Done\r\n" + pause_texts, "Location 2\r\n"},
      {"returns and the stop fails",
       [](run_context& run) {
         open_unit(3, program_file, "REPLACE");
         put_bytes(run, *find_unit(run, 3), "Location 3\r\n");
         // Three calls from here, past the seek and write, is the file's close during the stop
         // that follows the return; exit code 4 and the error report in the output follow from it.
         fault_for_start->fail_at = static_cast<long>(fault_for_start->calls.size()) + 3;
       },
       4, "Cannot open error file \"COORD.ERR\", error # 123.\r\n" + pause_texts, "Location 3\r\n"},
      {"no main procedure", nullptr, 0, pause_texts, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    memory_platform host;
    host.environment["TMPDIR"] = private_tmp;
    fault_platform wrapped(host);
    fault_for_start = &wrapped;
    {
      // This run is destroyed before start_run, and its buffer size of 16 must not be the one the
      // next run sees.
      run_context earlier(wrapped);  // an earlier run's settings do not carry over
      earlier.settings.buffer_size = 16;
    }

    EXPECT_EQ(exit_code_of(wrapped, r.main_procedure), r.exit_code);
    EXPECT_EQ(host.output, r.output);
    EXPECT_EQ(host.files[host_file].data, r.file);
    EXPECT_EQ(host.open_handles(), 0u);
    // The run left by start_run has the default buffer size, as the main procedure saw.
    EXPECT_EQ(the_run->settings.buffer_size, default_buffer_size);
  }
  EXPECT_EQ(buffer_size_seen, default_buffer_size);
}

TEST_F(RunFrame, ProgramDirectoryMapsToTheTemporaryDirectory) {
  struct row {
    const char* what;
    const char* tmpdir;  // nullptr: not set
    const char* name;
    std::size_t capacity;
    bool fits;
    std::string path;
  };
  // 5001 bytes, more than the 4096-byte path buffer can hold.
  const std::string long_dir = "/" + std::string(5000, 'd');
  // Without TMPDIR, each user has a directory of their own below /tmp.
  const std::string private_file = "/tmp/survey-" + std::to_string(geteuid()) + "/coords.dat";
  const row rows[] = {
      {"set", "/home/u/t", program_file, 4096, true, "/home/u/t/coords.dat"},
      {"set with trailing slash", "/home/u/t/", program_file, 4096, true, "/home/u/t/coords.dat"},
      {"empty", "", program_file, 4096, true, private_file},
      {"unset", nullptr, program_file, 4096, true, private_file},
      {"directory in capitals", "/t", "C:\\TEMP\\coords.dat", 4096, true, "/t/coords.dat"},
      {"other drive", "/t", "d:\\temp\\coords.dat", 4096, true, "d:\\temp\\coords.dat"},
      {"other directory", "/t", "c:\\tempo\\coords.dat", 4096, true, "c:\\tempo\\coords.dat"},
      {"directory alone", "/t", "c:\\temp", 4096, true, "c:\\temp"},
      {"just fits", "/t", program_file, 14, true, "/t/coords.dat"},
      {"one short", "/t", program_file, 13, false, ""},
      {"variable too long", long_dir.c_str(), program_file, 4096, false, ""},
  };
  // The host's own policy, in this test's own environment.
  const char* saved = std::getenv("TMPDIR");
  // Copied into a string at once, since setenv and unsetenv in the loop may invalidate the pointer
  // getenv returned.
  const std::optional<std::string> tmpdir_before =
      saved == nullptr ? std::nullopt : std::optional<std::string>(saved);
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    if (r.tmpdir != nullptr)
      setenv("TMPDIR", r.tmpdir, 1);
    else
      unsetenv("TMPDIR");
    // The buffer is 4096 bytes, but only r.capacity of it is offered, so one byte too few can be
    // tried.
    char path[4096] = {};
    ASSERT_LE(r.capacity, sizeof path);
    EXPECT_EQ(
        host_platform().host_path(survey::SETTINGS.program_directory, r.name, path, r.capacity),
        r.fits);
    if (r.fits) {
      EXPECT_EQ(std::string(path), r.path);
    }
  }
  if (tmpdir_before)
    setenv("TMPDIR", tmpdir_before->c_str(), 1);
  else
    unsetenv("TMPDIR");
}

// 1000 gives "/tmp/survey-1000/coords.dat", 27 bytes, which fit in 28 with the terminating NUL but
// not in 27; 4294967295 is the largest 32-bit user number.
TEST(PosixHostPath, WithoutTmpdirTheDirectoryIsNamedAfterTheUser) {
  struct row {
    unsigned long user;
    std::size_t capacity;
    bool fits;
    std::string path;
  };
  const row rows[] = {
      {0, 4096, true, "/tmp/survey-0/coords.dat"},
      {4294967295ul, 4096, true, "/tmp/survey-4294967295/coords.dat"},
      {1000, 28, true, "/tmp/survey-1000/coords.dat"},
      {1000, 27, false, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.user) + " in " + std::to_string(r.capacity));
    char path[4096] = {};
    // An unset and an empty TMPDIR give the same path.
    for (const char* tmpdir : {static_cast<const char*>(nullptr), ""}) {
      EXPECT_EQ(posix_host_path(survey::SETTINGS.program_directory, program_file, tmpdir, r.user,
                                path, r.capacity),
                r.fits);
      if (r.fits) {
        EXPECT_EQ(std::string(path), r.path);
      }
    }
  }
}

TEST_F(RunFrame, FileIsCreatedInTheUsersDirectoryWithoutTmpdir) {
  // Without TMPDIR the file goes into the user's own directory below /tmp, here user 42.
  mem.environment.erase("TMPDIR");
  mem.user = 42;
  ASSERT_EQ(open_unit(3, program_file, "REPLACE"), st::ok);
  EXPECT_EQ(mem.files.count("/tmp/survey-42/coords.dat"), 1u);
  EXPECT_EQ(mem.files.size(), 1u);
}

TEST_F(RunFrame, FileIsCreatedInTheTemporaryDirectoryUnderTheProgramsName) {
  mem.environment["TMPDIR"] = "/elsewhere";
  ASSERT_EQ(open_unit(3, program_file, "REPLACE"), st::ok);
  // The connection keeps the program's name while the file is made under TMPDIR.
  EXPECT_STREQ(find_unit(*the_run, 3)->id.name, program_file);
  EXPECT_EQ(mem.files.count("/elsewhere/coords.dat"), 1u);
  EXPECT_EQ(mem.files.size(), 1u);
}

TEST_F(RunFrame, ClosedStandardHandleCannotBeConnected) {
  mem.output_closed = true;
  mem.input_closed = true;
  struct row {
    std::int32_t unit;
    const char* name;
  };
  // Each closed standard handle fails to connect with cannot_open, and its failed connection is
  // held under STDOUT or STDIN.
  for (const row r : {row{console_output_unit, "STDOUT"}, row{console_input_unit, "STDIN"}}) {
    unit_connection* c = nullptr;
    EXPECT_EQ(connect_console(*the_run, r.unit, c), st::cannot_open);
    // Held for the report, which names it, but it answers to no unit.
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->failed);
    EXPECT_STREQ(c->id.name, r.name);
    EXPECT_EQ(find_unit(*the_run, r.unit), nullptr);
  }
}

}  // namespace
}  // namespace textio
