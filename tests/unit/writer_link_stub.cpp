// writer_link_stub.cpp — TEMPORARY stand-in for the record writer's note_console_read, with the
// tests of when the reader calls it. Delete this file once record_writer.cpp is merged: the
// writer then defines note_console_read and tests console_read_seen itself.
#include <gtest/gtest.h>

#include "textio/console_reader.h"
#include "textio/platform_double.h"
#include "textio/record_writer.h"

namespace {
int console_reads_noted = 0;
}  // namespace

void textio::note_console_read() {
  ++console_reads_noted;
}

namespace textio {
namespace {

TEST(ReaderConsoleReadNote, OnlyAnInteractiveInputNotesEachStatement) {
  struct row {
    bool terminal;
    int expected_notes;
  };
  const row rows[] = {{true, 2}, {false, 0}};
  for (const row& r : rows) {
    memory_platform p;
    p.input = "a\nb\n";
    p.input_is_terminal = r.terminal;
    install_platform(&p);
    reset_units();
    reset_console_reader();
    console_reads_noted = 0;
    char answer = 0;
    for (int statement = 0; statement < 2; ++statement) {
      begin_read();
      read_text_item(&answer, 1);
      EXPECT_EQ(end_read(), st::ok);
    }
    EXPECT_EQ(answer, 'b');
    EXPECT_EQ(console_reads_noted, r.expected_notes) << "terminal: " << r.terminal;
    reset_units();
    install_platform(nullptr);
  }
}

}  // namespace
}  // namespace textio
