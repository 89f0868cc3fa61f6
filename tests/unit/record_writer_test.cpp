// Output statements through the in-memory host: whole console outputs and file contents byte
// for byte, the number of writes, statement statuses and failing writes.
#include "textio/statements/record_writer.h"
#include "support/survey_texts.h"
#include "textio/fields/real_field.h"
#include "textio/run/statement_entry.h"

#include <gtest/gtest.h>
#include <optional>
#include <variant>

#include <cstring>
#include <string>
#include <vector>

#include "support/memory_run_test.h"
#include "support/platform_double.h"
#include "textio/run/run_context.h"
#include "textio/statements/statement_run.h"
#include "textio/units/units.h"

namespace textio {
namespace {

using test_texts::crlf;

// Every file connection opens this host path, and host.files is looked up by it.
const char* const file_path = "/private/coords.dat";

// k selects which of t, i and r put passes on; the other fields keep their defaults.
struct item {
  enum kind { text, integer, real } k;
  std::string t;
  std::int32_t i = 0;
  double r = 0.0;
};
item text(const std::string& s) {
  return {item::text, s};
}
item integer(std::int32_t v) {
  return {item::integer, "", v};
}
item real(double v) {
  return {item::real, "", 0, v};
}

status put(const item& it) {
  switch (it.k) {
    case item::text:
      return put_text_item(it.t.data(), it.t.size());
    case item::integer:
      return put_integer_item(it.i);
    case item::real:
      return put_real_item(it.r);
  }
  return st::ok;
}

// unit is the unit number written to: console_output_unit or 3 in these tests.
struct statement {
  std::int32_t unit;
  record_layout layout;
  std::vector<item> items;
};

// Runs a statement as the program does: items until one fails, then end_record.
status run(const statement& s) {
  status result = begin_record(s.unit, s.layout);
  for (const item& it : s.items) {
    if (result != st::ok) break;
    result = put(it);
  }
  const status end = end_record();
  if (result != st::ok) {
    EXPECT_EQ(end, result) << "end_record returns the first failure";
  }
  return end;
}

// Free-form records on the console output unit, whose line ends are deferred.
statement console(std::vector<item> items) {
  return {console_output_unit, record_layout::free_form, std::move(items)};
}
// The location takes 2 columns. The next console record continues on the same line after a blank,
// as "Writing coordinate set  1... Complete!" shows.
statement progress_line(std::int32_t location) {
  return {console_output_unit,
          record_layout::progress,
          {text("Writing coordinate set "), integer(location), text("...")}};
}
// Free-form records on unit 3, which the tests connect to file_path.
statement file_record(std::vector<item> items) {
  return {3, record_layout::free_form, std::move(items)};
}

// Connects a numbered unit to a file of the host as the open of the run frame leaves it.
unit_connection* connect_file(unit_table& table, std::int32_t unit, std::size_t capacity) {
  unit_connection* c = connect_unit(table, unit, capacity);
  const open_result r = table.os().open_file(file_path, open_mode::read_write_always);
  EXPECT_EQ(r.error, failure::none);
  c->id.os_handle = r.h;
  std::strcpy(c->id.name, file_path);
  c->id.mode = record_end_mode::immediate;
  return c;
}

// The same 25-column real field a real item writes, used to build expected file contents.
std::string field_text(double x) {
  char f[real_field_width];
  format_real_field(x, f);
  return std::string(f, real_field_width);
}

class RecordWriter : public testing_support::memory_run_test {};

// ---------------------------------------------------------------------------------------------
// Console output: deferred line ends

struct console_action {
  enum kind { record, console_read, finish } k;
  statement s{};
};
console_action record(statement s) {
  return {console_action::record, std::move(s)};
}
const console_action read_started{console_action::console_read};
const console_action finish{console_action::finish};

// terminal becomes the host's output_is_terminal; writes lists the byte count of each host write,
// in order.
struct console_case {
  const char* label;
  bool terminal;
  std::vector<console_action> actions;
  std::string expected;
  std::vector<std::size_t> writes;
};

const std::string prompt = "Does this root have roots on both sides of it? (y/n) ";
const std::string x_field = "    1.00000000000000     ";
const std::string x1_field = "    1.50000000000000     ";
// The 2-column location " 1" gives the double blank before the 1.
const std::string progress_text = "Writing coordinate set  1...";

// Each console record begins with CR LF instead of ending with it, so it goes out as one write of
// 2 plus its text bytes, and the last line stays open. After a progress line the next record
// writes a blank instead of CR LF. On a terminal, a console read in between writes neither.
std::vector<console_case> console_cases() {
  // 20 + 25 + 24 = 69 columns; another 25 would reach 94, past 80, so x1 starts a continuation
  // record.
  const std::string split_line = "The value of x0 is: " + x_field + "and the value of x1 is: ";
  return {
      {"an empty record is only its line break", false, {record(console({}))}, crlf, {2}},
      {"the first record starts with CR LF and the prompt stays open",
       false,
       {record(console({text(prompt)}))},
       crlf + prompt,
       {2 + prompt.size()}},
      {"an item that would pass column 81 starts a continuation record",
       false,
       {record(console({text("The value of x0 is: "), real(1.0), text("and the value of x1 is: "),
                        real(1.5)}))},
       crlf + split_line + crlf + x1_field,
       {2 + 69, 2 + 25}},
      {"80 characters fit on one line",
       false,
       {record(console({text(std::string(55, 'a')), real(1.5)}))},
       crlf + std::string(55, 'a') + x1_field,
       {82}},
      {"81 characters do not",
       false,
       {record(console({text(std::string(56, 'a')), real(1.5)}))},
       crlf + std::string(56, 'a') + crlf + x1_field,
       {58, 27}},
      {"a first item wider than the line is written whole",
       false,
       {record(console({text(std::string(100, 'w')), text("z")}))},
       crlf + std::string(100, 'w') + crlf + "z",
       {102, 3}},
      {"46 characters on one line",
       false,
       {record(console({text("The value for x0 is: "), real(1.0)}))},
       crlf + "The value for x0 is: " + x_field,
       {2 + 46}},
      {"progress line continued by Complete!, two empty records, the close",
       false,
       {record(progress_line(1)), record(console({text("Complete!")})), record(console({})),
        record(console({})), finish},
       crlf + progress_text + " Complete!" + crlf + crlf + crlf,
       {30, 10, 2, 2, 2}},
      {"the close right after the progress line adds no line end",
       false,
       {record(progress_line(1)), finish},
       crlf + progress_text,
       {30}},
      {"location numbers outside the 2 columns are asterisks",
       false,
       {record(progress_line(-10)), record(progress_line(100))},
       crlf + "Writing coordinate set **..." + " Writing coordinate set **...",
       {30, 29}},
      {"a console read after the progress line: the Enter key ended the line",
       true,
       {record(progress_line(1)), read_started, record(console({text("Complete!")}))},
       crlf + progress_text + "Complete!",
       {30, 9}},
      {"a read seen earlier is forgotten at the next line break",
       true,
       {read_started, record(console({text(prompt)})), record(progress_line(1)),
        record(console({text("Complete!")}))},
       crlf + prompt + crlf + progress_text + " Complete!",
       {2 + prompt.size(), 30, 10}},
      {"without a terminal the read does not count",
       false,
       {record(progress_line(1)), read_started, record(console({text("Complete!")}))},
       crlf + progress_text + " Complete!",
       {30, 10}},
      {"the close of an open prompt ends its line",
       false,
       {record(console({text(prompt)})), finish},
       crlf + prompt + crlf,
       {2 + prompt.size(), 2}},
  };
}

// Each case gets a fresh run and an empty host, so the output and the write sizes belong to that
// case alone.
TEST_F(RecordWriter, ConsoleOutputsByteForByte) {
  for (const console_case& cc : console_cases()) {
    SCOPED_TRACE(cc.label);
    restart();
    host = memory_platform{};
    host.output_is_terminal = cc.terminal;
    for (const console_action& a : cc.actions) {
      if (a.k == console_action::record) {
        EXPECT_EQ(run(a.s), st::ok);
      } else if (a.k == console_action::console_read) {
        note_console_read(*the_run);
      } else {
        // Every finish case runs a record first, so the console unit is connected and find_unit
        // returns it.
        EXPECT_EQ(finish_console_line(*the_run, *find_unit(*the_run, console_output_unit)), st::ok);
      }
    }
    EXPECT_EQ(host.output, cc.expected);
    EXPECT_EQ(host.output_writes, cc.writes);
  }
}

// The lines between CR LFs are 0 (before the first), 69 (the split record), 25 (the x1 field) and
// 38 (28 of progress text plus 10 of " Complete!"). The empty last record's CR LF ends that line.
TEST_F(RecordWriter, SplitRecordLineIs69CharactersAndProgressLine38) {
  ASSERT_EQ(run(console({text("The value of x0 is: "), real(1.0), text("and the value of x1 is: "),
                         real(1.5)})),
            st::ok);
  ASSERT_EQ(run(progress_line(1)), st::ok);
  ASSERT_EQ(run(console({text("Complete!")})), st::ok);
  ASSERT_EQ(run(console({})), st::ok);
  // Lines between the CR LFs: the empty first line, the split record, x1, the progress line.
  std::vector<std::size_t> lengths;
  std::size_t start = 0;
  // Each pass finds the next CR LF from start and records the length of the line before it.
  for (std::size_t at; (at = host.output.find(crlf, start)) != std::string::npos; start = at + 2)
    lengths.push_back(at - start);
  EXPECT_EQ(lengths, (std::vector<std::size_t>{0, 69, 25, 38}));
  const unit_connection* c = find_unit(*the_run, console_output_unit);
  ASSERT_NE(c, nullptr);
  // Five records: two for the split statement, then the progress line, Complete! and the empty
  // record.
  EXPECT_EQ(c->at.record_number, 5) << "the continuation record counts";
  EXPECT_STREQ(c->id.name, "STDOUT");
  EXPECT_EQ(the_run->statement_unit, c);
}

// ---------------------------------------------------------------------------------------------
// File output: immediate line ends, written only when the buffer is full

TEST_F(RecordWriter, WorkedLocationFileRecords) {
  unit_connection* c = connect_file(*the_run, 3, default_buffer_size);
  const double y = 0.301119776741499;
  const double north = y * 30.0;
  const statement records[] = {
      file_record({text("Location "), integer(1), text(":")}),
      file_record({text("x: "), real(1.125)}),
      file_record({text("y: "), real(y)}),
      file_record({text("Go "), real(1.125 * 30.0), text(" miles East")}),
      file_record({text("Go "), real(north), text(" miles North")}),
  };
  for (const statement& s : records)
    EXPECT_EQ(run(s), st::ok);
  EXPECT_EQ(host.files[file_path].data, "") << "nothing reaches the file before the close";
  EXPECT_EQ(c->at.record_number, 5);
  ASSERT_EQ(write_out_buffer(*the_run, *c), st::ok);
  const std::string expected = "Location " + std::string(11, ' ') + "1:" + crlf +  //
                               "x: " + "    1.12500000000000     " + crlf +        //
                               "y: " + "   0.301119776741499     " + crlf +        //
                               "Go " + "    33.7500000000000     " + " miles East" + crlf + "Go " +
                               "    9.03359330224497     " + " miles North" + crlf;
  EXPECT_EQ(host.files[file_path].data, expected);
  // File records leave the console untouched.
  EXPECT_TRUE(host.output.empty());
}

// File records keep the console's 80-column limit, but each record, and each continuation, ends
// with its own CR LF.
TEST_F(RecordWriter, FileRecordsSplitAt80) {
  struct row {
    const char* label;
    std::vector<item> items;
    std::string expected;
  };
  const std::string f = field_text(1.5);
  const row rows[] = {
      {"an empty record", {}, crlf},
      {"80 characters", {text(std::string(55, 'a')), real(1.5)}, std::string(55, 'a') + f + crlf},
      {"81 characters split",
       {text(std::string(56, 'a')), real(1.5)},
       std::string(56, 'a') + crlf + f + crlf},
      {"a long first item stays whole",
       {text(std::string(90, 'b')), integer(7)},
       std::string(90, 'b') + crlf + "           7" + crlf},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.label);
    restart();
    host = memory_platform{};
    unit_connection* c = connect_file(*the_run, 3, default_buffer_size);
    EXPECT_EQ(run(file_record(r.items)), st::ok);
    ASSERT_EQ(write_out_buffer(*the_run, *c), st::ok);
    EXPECT_EQ(host.files[file_path].data, r.expected);
  }
}

// Each record is 3 + 25 + 2 = 30 bytes, so the loop writes 8220 bytes. This holds both for a
// buffer smaller than one record's worth of lines and for the default size.
TEST_F(RecordWriter, FileBufferGoesOutInWholeBlocks) {
  for (std::size_t capacity : {std::size_t{32}, default_buffer_size}) {
    SCOPED_TRACE(capacity);
    restart();
    host = memory_platform{};
    unit_connection* c = connect_file(*the_run, 3, capacity);
    std::string expected;
    const std::string record = "y: " + field_text(0.00532) + crlf;
    const std::size_t records = default_buffer_size / record.size() + 1;  // one past 8192 bytes
    for (std::size_t i = 0; i < records; ++i) {
      ASSERT_EQ(run(file_record({text("y: "), real(0.00532)})), st::ok);
      expected += record;
    }
    // (size - 1) / capacity counts the blocks already written: 8219 / 32 = 256 blocks, or 8219 /
    // 8192 = 1, which is 8192 bytes either way. A buffer filled exactly would still wait for one
    // more byte.
    const std::size_t blocks = (expected.size() - 1) / capacity;
    EXPECT_EQ(host.files[file_path].data, expected.substr(0, blocks * capacity));
    ASSERT_EQ(write_out_buffer(*the_run, *c), st::ok);
    EXPECT_EQ(host.files[file_path].data, expected);
  }
}

// After the write-out only the new record remains, so the first write cuts the file off after what
// it wrote.
TEST_F(RecordWriter, FirstWriteCutsOffOldContents) {
  host.files[file_path].data = "old contents, longer than the new record\r\n";
  unit_connection* c = connect_file(*the_run, 3, default_buffer_size);
  ASSERT_EQ(run(file_record({text("new")})), st::ok);
  ASSERT_EQ(write_out_buffer(*the_run, *c), st::ok);
  EXPECT_EQ(host.files[file_path].data, "new\r\n");
}

// ---------------------------------------------------------------------------------------------
// Statement statuses

TEST_F(RecordWriter, UnitsThatCannotBeWritten) {
  struct row {
    const char* label;
    std::int32_t unit;
    bool stdout_closed;
    bool read_only_file;
    status expected;
  };
  const row rows[] = {
      {"null standard output", console_output_unit, true, false, st::cannot_open},
      {"unit not connected", 5, false, false, st::cannot_open},
      {"file connected for reading only", 3, false, true, st::write_failed},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.label);
    restart();
    host = memory_platform{};
    host.output_closed = r.stdout_closed;
    unit_connection* file = connect_file(*the_run, 3, default_buffer_size);
    file->id.read_only = r.read_only_file;
    EXPECT_EQ(begin_record(r.unit, record_layout::free_form), r.expected);
    EXPECT_EQ(put_text_item("text", 4), r.expected) << "later items do nothing";
    EXPECT_EQ(put_real_item(1.5), r.expected);
    EXPECT_EQ(end_record(), r.expected);
    // The statement is closed even though it failed at its start.
    EXPECT_FALSE(statement_running(*the_run));
    EXPECT_EQ(file->at.fill, 0u);
    EXPECT_EQ(host.output, "");
    EXPECT_EQ(host.output_writes.size(), 0u);
    // The console unit is not connected, not even by the failed console statement.
    EXPECT_EQ(find_unit(*the_run, console_output_unit), nullptr);
  }
}

// ---------------------------------------------------------------------------------------------
// Failing platform calls

// The number of the call with the given name and occurrence in a list of calls (from 1).
long call_number(const std::vector<std::string>& calls, const std::string& name, int occurrence) {
  for (std::size_t i = 0; i < calls.size(); ++i)
    if (calls[i] == name && --occurrence == 0) return static_cast<long>(i + 1);
  return 0;
}

// short_write cuts the call short through short_at instead of failing it through fail_at.
struct fault_case {
  const char* label;
  const char* call;  // the call to fail
  bool short_write;
  status expected;
};

const fault_case write_faults[] = {
    {"failed write", "write", false, st::write_failed},
    {"short write", "write", true, st::write_failed},
};

// A console statement whose second record (the continuation) goes out inside the x1 item.
status split_record_until_failure(std::vector<status>& seen) {
  seen.push_back(begin_record(console_output_unit, record_layout::free_form));
  seen.push_back(put_text_item("The value of x0 is: ", 20));
  seen.push_back(put_real_item(1.0));
  seen.push_back(put_text_item("and the value of x1 is: ", 24));
  seen.push_back(put_real_item(1.5));
  seen.push_back(put_text_item("after", 5));
  return end_record();
}

// A dry run on a counting platform finds which call is the first write. Each fault case then fails
// or shortens that same call on a fresh platform.
TEST_F(RecordWriter, FailingConsoleWriteIsReportedByTheItemAndByEndRecord) {
  memory_platform dry;
  fault_platform counter(dry);
  run_context counted(counter);
  std::vector<status> ignored;
  ASSERT_EQ(split_record_until_failure(ignored), st::ok);
  const long first_write = call_number(counter.calls, "write", 1);
  ASSERT_GT(first_write, 0);
  for (const fault_case& fc : write_faults) {
    SCOPED_TRACE(fc.label);
    memory_platform inner;
    fault_platform faults(inner);
    (fc.short_write ? faults.short_at : faults.fail_at) = first_write;
    run_context fresh(faults);
    std::vector<status> seen;
    EXPECT_EQ(split_record_until_failure(seen), fc.expected);
    // The steps before the failing write return ok. The x1 item reports the failure, and the later
    // text item returns it again.
    const std::vector<status> expected_items = {st::ok, st::ok,      st::ok,
                                                st::ok, fc.expected, fc.expected};
    EXPECT_EQ(seen, expected_items);
    // No second write takes place.
    EXPECT_EQ(call_number(faults.calls, "write", 2), 0) << "nothing is written after the failure";
    EXPECT_FALSE(statement_running(fresh));
  }
}

// A console record goes out at end_record, so failing the next call after the prompt record fails
// the write of "second".
TEST_F(RecordWriter, FailingEndOfConsoleRecord) {
  for (const fault_case& fc : write_faults) {
    SCOPED_TRACE(fc.label);
    memory_platform inner;
    fault_platform faults(inner);
    run_context fresh(faults);
    ASSERT_EQ(run(console({text(prompt)})), st::ok);
    (fc.short_write ? faults.short_at : faults.fail_at) =
        static_cast<long>(faults.calls.size()) + 1;  // the next call is the write of end_record
    EXPECT_EQ(run(console({text("second")})), fc.expected);
    EXPECT_EQ(faults.calls.back(), "write");
    // The next record goes on as usual: the failure belonged to its statement alone.
    EXPECT_EQ(run(console({text("third")})), st::ok);
    // The last 7 bytes are the CR LF and "third": the next record starts its line as usual.
    EXPECT_EQ(inner.output.substr(inner.output.size() - 7), crlf + "third");
  }
}

// File records of 30 bytes until the one that fills the 8192-byte buffer; its write-out fails.
constexpr int file_record_size = 3 + 25 + 2;
// failing_item is the first item status other than ok, after_failure the status of an item put
// after it, end the last end_record's, and records how many statements ran.
struct file_fill_result {
  status failing_item = st::ok;
  status after_failure = st::ok;
  status end = st::ok;
  int records = 0;
};

// Runs 30-byte records until an item fails or 1000 records (30000 bytes) have run.
file_fill_result fill_file_until_failure() {
  file_fill_result r;
  while (r.records < 1000 && r.failing_item == st::ok) {
    ++r.records;
    EXPECT_EQ(begin_record(3, record_layout::free_form), st::ok);
    r.failing_item = put_text_item("y: ", 3);
    if (r.failing_item == st::ok) r.failing_item = put_real_item(0.00532);
    // Only after a failure, to show that later items return the same status.
    if (r.failing_item != st::ok) r.after_failure = put_text_item("x", 1);
    r.end = end_record();
  }
  return r;
}

// The dry run of 1000 records lists the calls of the buffer write-outs. Failing the first write or
// seek hits the write-out in record 274: 273 records make 8190 bytes, and the next one passes
// 8192.
TEST_F(RecordWriter, FailingFileWriteOut) {
  const fault_case file_faults[] = {
      {"failed write", "write", false, st::write_failed},
      {"short write", "write", true, st::write_failed},
      {"failed positioning", "seek", false, st::position_failed},
  };
  memory_platform dry;
  fault_platform counter(dry);
  run_context counted(counter);
  connect_file(counted, 3, default_buffer_size);
  ASSERT_EQ(fill_file_until_failure().records, 1000);
  for (const fault_case& fc : file_faults) {
    SCOPED_TRACE(fc.label);
    const long number = call_number(counter.calls, fc.call, 1);
    ASSERT_GT(number, 0);
    memory_platform inner;
    fault_platform faults(inner);
    (fc.short_write ? faults.short_at : faults.fail_at) = number;
    run_context fresh(faults);
    connect_file(fresh, 3, default_buffer_size);
    const file_fill_result r = fill_file_until_failure();
    EXPECT_EQ(r.records, 8192 / file_record_size + 1) << "the record that passes 8192 bytes";
    EXPECT_EQ(r.failing_item, fc.expected);
    EXPECT_EQ(r.after_failure, fc.expected) << "later items do nothing";
    EXPECT_EQ(find_unit(fresh, 3)->at.fill, 0u) << "nothing of the failed record is kept";
    EXPECT_EQ(r.end, fc.expected);
    EXPECT_FALSE(statement_running(fresh));
    // After a short write the test expects 8191 bytes on the file; after a failed write or seek,
    // none.
    const std::size_t kept = fc.short_write ? 8191 : 0;
    EXPECT_EQ(inner.files[file_path].data.size(), kept);
  }
}

// The fault platform wraps the fixture's host, so the old contents are there. The third call after
// connecting is counted as file_size, seek, truncate, and failing it fails the cut-off of the
// first write.
TEST_F(RecordWriter, FailingCutOffAtTheFirstWrite) {
  host.files[file_path].data = "old contents, longer than the new record\r\n";
  fault_platform faults(host);
  run_context faulty(faults);
  connect_file(faulty, 3, default_buffer_size);
  faults.fail_at = static_cast<long>(faults.calls.size()) + 3;  // file_size, seek, truncate
  EXPECT_EQ(run(file_record({text("new")})), st::cut_off_failed);
  EXPECT_EQ(faults.calls.back(), "truncate_at_position");
}

}  // namespace
}  // namespace textio
