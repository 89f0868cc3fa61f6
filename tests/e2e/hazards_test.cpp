// hazards_test.cpp — build/survey run the way a careless or hostile user would run it: the reader
// of its output going away, file-size and memory limits, a tiny stack, two runs racing for the
// coordinate file, standard input left non-blocking and locks that fail. Whatever happens, the
// run ends with status 0 or 4 (never a signal), writes nothing on standard error, reports where
// the console still works, and the coordinate file holds exactly the finished locations.
#include <errno.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "support/survey_texts.h"

namespace e2e {
namespace {

using test_texts::one_location;
using test_texts::pause_texts;

const std::string seven_answers = test_texts::seven_location_answers;
constexpr int locations = 7;

const std::string& golden_console() {
  static const std::string text = golden_file("seven_locations.console");
  return text;
}
const std::string& golden_coords() {
  static const std::string text = golden_file("seven_locations.coords");
  return text;
}

std::string location_heading(int number) {
  return "Location " + std::string(11, ' ') + std::to_string(number) + ":";
}

// The records of the first `finished` locations of the scripted session.
std::string records_of_first(int finished) {
  if (finished >= locations) return golden_coords();
  return golden_coords().substr(0, golden_coords().find(location_heading(finished + 1)));
}

// The records of a session answering the worked location seven times.
std::string worked_location_seven_times() {
  const std::string first = records_of_first(1);
  std::string all;
  for (int n = 1; n <= locations; ++n)
    all += location_heading(n) + first.substr(location_heading(1).size());
  return all;
}

// The answers, one line each.
std::vector<std::string> answer_lines(const std::string& answers) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < answers.size();) {
    const std::size_t end = answers.find('\n', at);
    lines.push_back(answers.substr(at, end - at + 1));
    at = end + 1;
  }
  return lines;
}

// The answers of the first `count` locations (two lines each).
std::string answers_of_first(int count) {
  std::string out;
  const auto lines = answer_lines(seven_answers);
  for (int i = 0; i < 2 * count; ++i)
    out += lines[static_cast<std::size_t>(i)];
  return out;
}

std::string report_number(int number) {
  return "error # " + std::to_string(number) + ".";
}

// Every run, whatever befell it: an exit status of its own and a silent standard error.
void expect_orderly_end(const run_result& r) {
  EXPECT_EQ(r.signal, 0) << "ended by a signal";
  EXPECT_TRUE(r.exit_status == 0 || r.exit_status == 4) << r.exit_status;
  EXPECT_EQ(r.errors, "");
}

void expect_report_on_console(const run_result& r, int number) {
  EXPECT_NE(r.output.find(report_number(number)), std::string::npos) << r.output;
  EXPECT_TRUE(r.output.ends_with(pause_texts)) << r.output;
}

TEST(Hazards, ReaderOfTheOutputGoingAwayKeepsTheFinishedLocations) {
  // The reader closes while a location waits for its first answer (the first, a middle one)
  // or for its last answer (the last location); the next console write meets a broken pipe.
  struct row {
    const char* where;
    int finished;
    std::size_t answers_given;  // lines of answers sent before the reader goes away
    const char* awaiting;       // the prompt then on the screen
  };
  for (const row w :
       {row{"the first location", 0, 0, "(y/n) "}, row{"a middle location", 3, 6, "(y/n) "},
        row{"the last location", 6, 13, "next to it: "}}) {
    SCOPED_TRACE(w.where);
    private_dir dir;
    live_run run(dir.path(), {});
    const auto lines = answer_lines(seven_answers);
    std::string given;
    for (std::size_t i = 0; i < w.answers_given; ++i)
      given += lines[i];
    run.send(given);
    for (int i = 0; i < w.finished; ++i)
      ASSERT_TRUE(run.wait_for("Complete!")) << run.output();
    ASSERT_TRUE(run.wait_for(w.awaiting)) << run.output();
    ASSERT_TRUE(run.waits_for_input());
    run.close_output_reader();
    run.send(seven_answers.substr(given.size()));
    const run_result r = run.finish();
    expect_orderly_end(r);
    EXPECT_EQ(r.exit_status, 4);
    EXPECT_EQ(read_file(dir.file("coords.dat")), records_of_first(w.finished));
  }
}

TEST(Hazards, FileSizeLimitFailsTheWriteAndKeepsWhatFits) {
  const std::string& console = golden_console();
  // Cut inside the fifth location's first prompt: four locations are finished by then.
  const std::size_t fifth_prompt =
      console.find("Does this root", console.find("coordinate set  4... Complete!"));
  struct row {
    const char* what;
    rlim_t limit;
    bool console_to_file;
    std::string records;
  };
  const row rows[] = {
      {"no file may grow at all", 0, false, ""},
      {"the coordinate file is cut", 500, false, golden_coords().substr(0, 500)},
      {"the redirected console is cut", fifth_prompt + 10, true, records_of_first(4)},
  };
  for (const row& w : rows) {
    SCOPED_TRACE(w.what);
    private_dir dir;
    const std::string console_file = w.console_to_file ? dir.file("console.out") : "";
    const run_result r = run_survey(
        dir.path(),
        {.input = seven_answers, .stdout_file = console_file, .limits = {{RLIMIT_FSIZE, w.limit}}});
    expect_orderly_end(r);
    EXPECT_EQ(r.exit_status, 4);
    EXPECT_EQ(read_file(dir.file("coords.dat")), w.records);
    if (w.console_to_file)
      EXPECT_EQ(read_file(console_file), console.substr(0, w.limit));
    else
      expect_report_on_console(r, 125);
  }
}

// Both runs start together, each holds the file while it waits for its last location, and only
// then are the last answers given: two runs that both get that far share the file.
TEST(Hazards, RacingRunsNeverShareOrLoseTheFile) {
  private_dir dir;
  const std::string answers[2] = {seven_answers, [] {
                                    std::string all;
                                    for (int i = 0; i < locations; ++i)
                                      all += one_location;
                                    return all;
                                  }()};
  const std::string records[2] = {golden_coords(), worked_location_seven_times()};
  const std::size_t held_part[2] = {answers_of_first(6).size(), 6 * one_location.size()};
  constexpr int pairs = 200;
  for (int pair = 0; pair < pairs; ++pair) {
    SCOPED_TRACE("pair " + std::to_string(pair));
    live_run a(dir.path(), {});
    live_run b(dir.path(), {});
    live_run* runs[2] = {&a, &b};
    bool held[2];
    for (int i = 0; i < 2; ++i)
      runs[i]->send(answers[i].substr(0, held_part[i]));
    for (int i = 0; i < 2; ++i) {
      held[i] = true;
      for (int prompt = 0; prompt < locations && held[i]; ++prompt)
        held[i] = runs[i]->wait_for("(y/n) ");
    }
    ASSERT_FALSE(held[0] && held[1]) << "both runs hold the coordinate file at once";
    run_result r[2];
    for (int i = 0; i < 2; ++i) {
      runs[i]->send(answers[i].substr(held_part[i]));
      r[i] = runs[i]->finish();
      expect_orderly_end(r[i]);
    }
    const int winner = held[0] ? 0 : 1;
    ASSERT_TRUE(held[winner]) << "neither run got the file\n" << r[0].output << r[1].output;
    EXPECT_EQ(r[winner].exit_status, 0);
    EXPECT_EQ(r[1 - winner].exit_status, 4);
    expect_report_on_console(r[1 - winner], 160);
    ASSERT_EQ(read_file(dir.file("coords.dat")), records[winner]);
  }
}

// A file created under umask 0444 can be written but not read: the check whether a running
// program holds it must not depend on being able to read it.
TEST(Hazards, UnreadableFileOfARunningProgramIsNotReplaced) {
  private_dir dir;
  if (const std::string why = why_nobody_cannot_run_in(dir.path()); !why.empty())
    GTEST_SKIP() << why;
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  const run_options as_nobody{.as_nobody = true, .umask = 0444};
  live_run holder(dir.path(), as_nobody);
  holder.send(answers_of_first(3));
  for (int i = 0; i < 4; ++i)
    ASSERT_TRUE(holder.wait_for("(y/n) ")) << holder.output();

  run_options second = as_nobody;
  second.input = seven_answers;
  const run_result late = run_survey(dir.path(), second);
  expect_orderly_end(late);
  EXPECT_EQ(late.exit_status, 4);
  expect_report_on_console(late, 160);

  holder.send(seven_answers.substr(answers_of_first(3).size()));
  const run_result first = holder.finish();
  expect_orderly_end(first);
  EXPECT_EQ(first.exit_status, 0);
  ASSERT_EQ(chmod(dir.file("coords.dat").c_str(), 0644), 0);
  EXPECT_EQ(read_file(dir.file("coords.dat")), golden_coords());
}

// From the largest address-space limit under which the loader cannot even map the C library,
// upwards page by page until a whole run fits: in between, the program's own allocations fail.
TEST(Hazards, MemoryLimitGivesTheMemoryReport) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves terabytes of shadow memory at start, so no "
                  "address-space limit lets the program start and then fail an allocation";
#endif
  // The same address layout on every run, and a C library that takes from the system only what
  // each allocation needs (by default it grows its heap 128 KB at a time, enough for the whole
  // run), so some limits let the program start and then refuse its own allocations.
  const auto run_under = [](rlim_t bytes) {
    private_dir dir;
    const run_result r =
        run_survey(dir.path(), {.input = seven_answers,
                                .env = {{"GLIBC_TUNABLES", "glibc.malloc.top_pad=0"}},
                                .limits = {{RLIMIT_AS, bytes}},
                                .fixed_address_layout = true});
    return std::pair{r, read_file_if_exists(dir.file("coords.dat")).value_or("")};
  };
  // Below some limit the kernel cannot set up the image (the exec fails: 127) or the C library
  // gives up in its own start-up (127 with its own message, or a segmentation fault), before the
  // program says anything; that is not the program's to report. The program itself never ends
  // with 127. Anything else is the program's run, however it ends.
  const auto starts = [&](rlim_t bytes) {
    const run_result r = run_under(bytes).first;
    return !(r.output.empty() && (r.exit_status == 127 || r.signal == SIGSEGV));
  };
  constexpr rlim_t page = 4096;
  rlim_t low = 16 * page;
  rlim_t high = 64 * 1024 * page;
  ASSERT_FALSE(starts(low));
  ASSERT_TRUE(starts(high));
  while (high - low > page) {
    const rlim_t mid = (low + high) / 2 / page * page;
    (starts(mid) ? high : low) = mid;
  }
  // From the smallest limit the program starts under, every run ends in order: the memory
  // report with nothing finished, or the whole survey.
  int reports = 0;
  for (rlim_t limit = high; limit < high + 64 * page; limit += page) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    const auto [r, file] = run_under(limit);
    expect_orderly_end(r);
    if (r.exit_status == 0) {
      EXPECT_EQ(r.output, golden_console());
      EXPECT_EQ(file, golden_coords());
      continue;
    }
    expect_report_on_console(r, 80);
    EXPECT_EQ(file, "");
    ++reports;
  }
  EXPECT_GT(reports, 0) << "no limit made the program's own allocation fail";
}

TEST(Hazards, NonBlockingInputPipeIsWaitedFor) {
  private_dir dir;
  live_run run(dir.path(), {.nonblocking_stdin = true});
  for (const std::string& line : answer_lines(seven_answers)) {
    ASSERT_TRUE(run.waits_for_input()) << run.output();
    run.send(line);
  }
  const run_result r = run.finish();
  expect_orderly_end(r);
  EXPECT_EQ(r.exit_status, 0) << r.output;
  EXPECT_EQ(r.output, golden_console());
  EXPECT_EQ(read_file(dir.file("coords.dat")), golden_coords());
}

TEST(Terminal, NonBlockingTerminalIsWaitedForAndSoIsThePause) {
  private_dir dir;
  terminal_run t(dir.path(), {.nonblocking_stdin = true});
  for (const std::string& line : answer_lines(seven_answers)) {
    ASSERT_TRUE(t.waits_for_input()) << t.screen();
    t.type(line);
  }
  ASSERT_TRUE(t.wait_for("Press Enter to Continue.")) << t.screen();
  ASSERT_TRUE(t.waits_for_input()) << "the pause waits for Enter";
  t.type_line("");
  EXPECT_EQ(t.wait_exit(), 0) << t.screen();
  EXPECT_EQ(read_file(dir.file("coords.dat")), golden_coords());
}

TEST(Hazards, SixteenKilobyteStackRunsTheWholeSurvey) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer puts guard zones around every local, so its build needs "
                  "a larger stack than the program itself";
#endif
  // Where the stack lands varies from run to run, so a few runs.
  const run_options tiny_stack{.limits = {{RLIMIT_STACK, 16 * 1024}}};
  for (int attempt = 0; attempt < 8; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    private_dir dir;
    run_options plain = tiny_stack;
    plain.program = "/bin/true";
    ASSERT_EQ(run_survey(dir.path(), plain).exit_status, 0) << "a plain C program runs";
    run_options survey = tiny_stack;
    survey.input = seven_answers;
    const run_result r = run_survey(dir.path(), survey);
    expect_orderly_end(r);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.output, golden_console());
    EXPECT_EQ(read_file_if_exists(dir.file("coords.dat")).value_or(""), golden_coords());
  }
}

TEST(Hazards, LockFailingForAnotherReasonIsNotAFileInUse) {
  // The kernel refuses every lock as a file system without locks does: that is no sign of
  // another program, and nothing is deleted or written while the file cannot be locked.
  struct row {
    const char* what;
    const char* old_contents;  // nullptr: no file before the run
  };
  for (const row w : {row{"no file yet", nullptr}, row{"an old file", "old contents"}}) {
    SCOPED_TRACE(w.what);
    private_dir dir;
    if (w.old_contents != nullptr) write_file(dir.file("coords.dat"), w.old_contents);
    const run_result r = run_survey(dir.path(), {.input = seven_answers, .flock_error = ENOLCK});
    if (r.exit_status == 124 && r.output.empty())
      GTEST_SKIP() << "this kernel does not let the test install a system-call filter";
    expect_orderly_end(r);
    EXPECT_EQ(r.exit_status, 4);
    expect_report_on_console(r, 137);
    EXPECT_EQ(r.output.find("(y/n)"), std::string::npos) << r.output;
    EXPECT_EQ(read_file_if_exists(dir.file("coords.dat")).value_or(""),
              w.old_contents == nullptr ? "" : w.old_contents);
  }
}

}  // namespace
}  // namespace e2e
