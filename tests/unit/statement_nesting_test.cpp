// A statement made while another one is in progress: a write, a read, an open or a close is
// refused with 0x0073 in every one of its calls, and the running statement goes on with its
// unit, its record, its input position and its status as they were.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/memory_run_test.h"
#include "support/platform_double.h"
#include "support/survey_texts.h"
#include "textio/run/run_context.h"
#include "textio/run/statement_entry.h"
#include "textio/statements/statement_run.h"
#include "textio/units/units.h"

namespace textio {
namespace {

using test_texts::crlf;

constexpr char program_file[] = "c:\\temp\\coords.dat";
constexpr char other_file[] = "c:\\temp\\other.dat";
const std::string other_host_file = "/mem/tmp/other.dat";
constexpr std::int32_t file_unit = 3;
constexpr std::int32_t other_unit = 4;

// Where the refused statements would put what they read; they must leave it alone.
double nested_number = 0.0;
char nested_text[4] = {};

struct inner_row {
  const char* what;
  std::function<std::vector<status>()> statuses_of_its_calls;
};

const inner_row inner_statements[] = {
    {"a write",
     [] {
       return std::vector<status>{begin_record(console_output_unit, record_layout::free_form),
                                  put_text_item("inner", 5), put_integer_item(7),
                                  put_real_item(2.5), end_record()};
     }},
    {"a write on the file",
     [] {
       return std::vector<status>{begin_record(file_unit, record_layout::progress),
                                  put_text_item("inner", 5), end_record()};
     }},
    {"a read",
     [] {
       return std::vector<status>{begin_read(), read_real_item(nested_number),
                                  read_text_item(nested_text, sizeof nested_text), end_read()};
     }},
    {"an open", [] { return std::vector<status>{open_unit(other_unit, other_file, "REPLACE")}; }},
    {"a close", [] { return std::vector<status>{close_unit(file_unit)}; }},
};

struct outer_row {
  const char* what;
  bool read;
  std::int32_t unit;  // of a write
  std::string console_after;
  std::string file_buffer_after;
  double next_value;  // what the read after the statement takes
};

const outer_row outer_statements[] = {
    {"a write on the console", false, console_output_unit, crlf + "AB", "", 1.5},
    {"a write on the file", false, file_unit, "", "AB\r\n", 1.5},
    {"a read", true, 0, "", "", 3.5},
};

class StatementInsideAStatement : public testing_support::memory_run_test {
 protected:
  // A fresh run with two answer lines to read and unit 3 connected to the coordinate file.
  void start() {
    end_run();
    host = memory_platform{};
    host.environment["TMPDIR"] = "/mem/tmp";
    host.input = "1.5 2.5\r\n3.5\r\n";
    restart();
    ASSERT_EQ(open_unit(file_unit, program_file, "REPLACE"), st::ok);
  }

  // The first half of the running statement; its second half comes after the inner statement.
  void begin_outer(const outer_row& outer, double& first) {
    if (outer.read) {
      ASSERT_EQ(begin_read(), st::ok);
      EXPECT_EQ(read_real_item(first), st::ok);
    } else {
      ASSERT_EQ(begin_record(outer.unit, record_layout::free_form), st::ok);
      EXPECT_EQ(put_text_item("A", 1), st::ok);
    }
  }

  void end_outer(const outer_row& outer, double& second) {
    if (outer.read) {
      EXPECT_EQ(read_real_item(second), st::ok);
      EXPECT_EQ(end_read(), st::ok);
    } else {
      EXPECT_EQ(put_text_item("B", 1), st::ok);
      EXPECT_EQ(end_record(), st::ok);
    }
  }
};

TEST_F(StatementInsideAStatement, IsRefusedAndTheRunningOneGoesOn) {
  for (const outer_row& outer : outer_statements) {
    for (const inner_row& inner : inner_statements) {
      SCOPED_TRACE(std::string(inner.what) + " inside " + outer.what);
      start();
      double first = 0.0, second = 0.0;
      begin_outer(outer, first);
      unit_connection* const running_unit = the_run->statement_unit;
      ASSERT_NE(running_unit, nullptr);
      const std::size_t running_kind = the_run->statement.index();
      nested_number = 9.0;
      std::memcpy(nested_text, "keep", sizeof nested_text);

      const std::vector<status> refused = inner.statuses_of_its_calls();

      EXPECT_EQ(refused, std::vector<status>(refused.size(), st::statement_in_progress));
      EXPECT_TRUE(statement_running(*the_run));
      EXPECT_EQ(the_run->statement.index(), running_kind) << "a read stays a read, a write a write";
      EXPECT_EQ(the_run->statement_unit, running_unit) << "a report names the running unit";
      EXPECT_EQ(nested_number, 9.0);
      EXPECT_EQ(std::string(nested_text, sizeof nested_text), "keep");

      end_outer(outer, second);
      EXPECT_FALSE(statement_running(*the_run));
      if (outer.read) {
        EXPECT_EQ(first, 1.5);
        EXPECT_EQ(second, 2.5);
      }
      EXPECT_EQ(host.output, outer.console_after);
      const unit_connection* file = find_unit(*the_run, file_unit);
      ASSERT_NE(file, nullptr) << "the close was refused";
      EXPECT_EQ(std::string(file->at.buffer, file->at.fill), outer.file_buffer_after);
      EXPECT_EQ(find_unit(*the_run, other_unit), nullptr) << "the open was refused";
      EXPECT_EQ(host.files.count(other_host_file), 0u);
      EXPECT_EQ(host.open_handles(), 1u);

      // The next statement begins as usual, where the input was left.
      double next = 0.0;
      EXPECT_EQ(begin_read(), st::ok);
      EXPECT_EQ(read_real_item(next), st::ok);
      EXPECT_EQ(end_read(), st::ok);
      EXPECT_EQ(next, outer.next_value);
    }
  }
}

}  // namespace
}  // namespace textio
