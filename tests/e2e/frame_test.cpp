// End-to-end runs of build/survey against a hostile or broken environment: where the coordinate
// file lands (the open scenes shared with the run frame's host test), read-only places, closed
// standard streams and a real terminal.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "harness.h"
#include "support/open_scenes.h"
#include "support/survey_texts.h"

namespace e2e {
namespace {

using test_texts::crlf;
using test_texts::pause_texts;
using test_texts::seven_locations;

using namespace std::chrono_literals;

// Every scene of support/open_scenes.h, met by the whole program: a refused open is the run's
// whole output, before any prompt; an open that succeeds gives a complete run, or an empty file
// when the run is interrupted after its first location.
TEST(Frame, ProgramMeetsEveryOpenScene) {
  std::string not_run;
  for (const host_fixtures::open_scene& scene : host_fixtures::open_scenes) {
    SCOPED_TRACE(scene.what);
    private_dir base;
    if (scene.opened_by_another_user) {
      if (const std::string why = why_nobody_cannot_run_in(base.path()); !why.empty()) {
        not_run += std::string(scene.what) + ": " + why + ". ";
        continue;
      }
    }
    host_fixtures::lay_out(scene, base.path());
    const std::string tmpdir = base.file(scene.tmpdir);
    if (scene.interrupted) {
      terminal_run t(tmpdir);
      ASSERT_TRUE(t.wait_for("(y/n) "));
      t.type_line("n");
      ASSERT_TRUE(t.wait_for("next to it: "));
      t.type_line("1.125 2.375");
      ASSERT_TRUE(t.wait_for("Complete!"));
      ASSERT_TRUE(t.wait_for("(y/n) "));
      t.interrupt();
      EXPECT_EQ(t.wait_exit(), -1) << "ended by the interrupt";
    } else {
      const int held = scene.held_elsewhere ? open((tmpdir + "/coords.dat").c_str(), O_RDONLY) : -1;
      if (scene.held_elsewhere) {
        ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
      }
      const bool nobody = scene.opened_by_another_user;
      const run_result run = run_survey(
          tmpdir,
          {.input = seven_locations, .cwd = nobody ? "/" : base.path(), .as_nobody = nobody});
      if (held >= 0) close(held);
      if (scene.error_number == 0) {
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_NE(read_file(tmpdir + "/coords.dat").find("Location"), std::string::npos);
      } else {
        EXPECT_EQ(run.exit_status, 4);
        EXPECT_EQ(run.output, "Cannot open error file \"COORD.ERR\", error # " +
                                  std::to_string(scene.error_number) + "." + crlf + pause_texts);
      }
    }
    scene.left_as_it_should_be(base.path());
  }
  if (!not_run.empty()) GTEST_SKIP() << not_run;
}

TEST(Frame, ReadOnlyFileInAProtectedDirectoryIsLeftUnchanged) {
  private_dir dir;
  if (const std::string why = why_nobody_cannot_run_in(dir.path()); !why.empty())
    GTEST_SKIP() << why;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  write_file(dir.file("coords.dat"), "old contents");
  ASSERT_EQ(chmod(dir.file("coords.dat").c_str(), 0444), 0);
  const run_result r =
      run_survey(dir.path(), {.input = seven_locations, .cwd = "/", .as_nobody = true});
  EXPECT_EQ(r.exit_status, 4);
  EXPECT_NE(r.output.find("error # 137"), std::string::npos) << r.output;
  EXPECT_EQ(read_file(dir.file("coords.dat")), "old contents");
}

TEST(Frame, ReadOnlyFileIsNeitherDeletedNorWrittenEvenByItsOwner) {
  // A file without write permission stands for a read-only file: the delete and the open for
  // writing both fail, for root too, and the file keeps its contents.
  struct row {
    const char* who;
    bool as_nobody;
  };
  for (const row r : {row{"the invoking user", false}, row{"an unprivileged user", true}}) {
    SCOPED_TRACE(r.who);
    private_dir dir;
    if (r.as_nobody && !why_nobody_cannot_run_in(dir.path()).empty()) continue;
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    write_file(dir.file("coords.dat"), "old contents");
    ASSERT_EQ(chmod(dir.file("coords.dat").c_str(), 0444), 0);
    const run_result run =
        run_survey(dir.path(), {.input = seven_locations, .cwd = "/", .as_nobody = r.as_nobody});
    EXPECT_EQ(run.exit_status, 4);
    EXPECT_NE(run.output.find("error # 137"), std::string::npos) << run.output;
    EXPECT_EQ(read_file(dir.file("coords.dat")), "old contents");
  }
}

TEST(Frame, ClosedStandardInputEndsTheRunWithAReport) {
  private_dir dir;
  const run_result r = run_survey(dir.path(), {.input = "", .close_stdin = true});
  EXPECT_EQ(r.exit_status, 4);
  EXPECT_NE(r.output.find("error # 137"), std::string::npos) << r.output;
  EXPECT_EQ(read_file(dir.file("coords.dat")), "");
}

TEST(Frame, ClosedStandardOutputEndsTheRunWithStatusFour) {
  private_dir dir;
  const run_result r = run_survey(dir.path(), {.input = seven_locations, .close_stdout = true});
  EXPECT_EQ(r.exit_status, 4);
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(read_file(dir.file("coords.dat")), "");
}

TEST(Terminal, PromptsShowBeforeAnswersAndThePauseWaitsForEnter) {
  private_dir dir;
  terminal_run t(dir.path());
  for (int i = 0; i < 7; ++i) {
    ASSERT_TRUE(t.wait_for("(y/n) ")) << t.screen();
    const std::size_t before = t.screen().size();
    ASSERT_TRUE(t.still_running_after(100ms));
    EXPECT_EQ(t.screen().size(), before) << "nothing more is written while the answer is awaited";
    t.type_line("n");
    ASSERT_TRUE(t.wait_for("next to it: ")) << t.screen();
    t.type_line("1.125 2.375");
    ASSERT_TRUE(t.wait_for("set  " + std::to_string(i + 1) + "... Complete!")) << t.screen();
  }
  ASSERT_TRUE(t.wait_for("Press Enter to Continue.")) << t.screen();
  EXPECT_TRUE(t.still_running_after(300ms)) << "the pause waits for Enter";
  t.type_line("");
  EXPECT_EQ(t.wait_exit(), 0);
  // The echo of the user's Enter ends the answer's line (a bare LF: the terminal passes output
  // unchanged here); the next record starts with its own CR LF, leaving an empty line.
  EXPECT_NE(t.screen().find("(y/n) n\n\r\nEnter the root"), std::string::npos) << t.screen();
  EXPECT_NE(read_file(dir.file("coords.dat")).find("Location " + std::string(11, ' ') + "7:"),
            std::string::npos);
}

TEST(Terminal, InputEndingEarlyReportsAfterThePauseWithStatusFour) {
  private_dir dir;
  terminal_run t(dir.path());
  ASSERT_TRUE(t.wait_for("(y/n) "));
  t.type("\x04");  // Ctrl-D at the start of a line: end of input
  ASSERT_TRUE(t.wait_for("error # 94")) << t.screen();
  ASSERT_TRUE(t.wait_for("Press Enter to Continue."));
  t.type_line("");
  EXPECT_EQ(t.wait_exit(), 4);
}

}  // namespace
}  // namespace e2e
