// End-to-end runs of build/survey against a hostile or broken environment: where the coordinate
// file lands, links, locks, read-only places, closed standard streams and a real terminal.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "harness.h"
#include "support/survey_texts.h"

namespace e2e {
namespace {

using test_texts::seven_locations;

using namespace std::chrono_literals;

TEST(Frame, PlantedSymbolicLinkIsReplacedAndItsTargetKept) {
  private_dir dir;
  const std::string target = dir.file("precious.txt");
  write_file(target, "keep me");
  ASSERT_EQ(symlink(target.c_str(), dir.file("coords.dat").c_str()), 0);
  const run_result r = run_survey(dir.path(), {.input = seven_locations});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(read_file(target), "keep me");
  struct stat sb;
  ASSERT_EQ(lstat(dir.file("coords.dat").c_str(), &sb), 0);
  EXPECT_TRUE(S_ISREG(sb.st_mode));
  EXPECT_NE(read_file(dir.file("coords.dat")).find("Location"), std::string::npos);
}

TEST(Frame, OtherUsersLinkInStickyDirectoryIsRefused) {
  private_dir dir;
  if (const std::string why = why_nobody_cannot_run_in(dir.path()); !why.empty())
    GTEST_SKIP() << why;
  const std::string sticky = dir.file("sticky");
  ASSERT_EQ(mkdir(sticky.c_str(), 01777), 0);
  ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  const std::string target = dir.file("precious.txt");
  write_file(target, "keep me");
  const std::string link = sticky + "/coords.dat";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  const run_result r =
      run_survey(sticky, {.input = seven_locations, .cwd = "/", .as_nobody = true});
  EXPECT_EQ(r.exit_status, 4);
  EXPECT_NE(r.output.find("error # 137"), std::string::npos) << r.output;
  EXPECT_EQ(read_file(target), "keep me");
  char buf[4096];
  const ssize_t n = readlink(link.c_str(), buf, sizeof buf);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)), target);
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

TEST(Terminal, InterruptBetweenOpenAndCloseLeavesAnEmptyFile) {
  private_dir dir;
  terminal_run t(dir.path());
  ASSERT_TRUE(t.wait_for("(y/n) "));
  t.type_line("n");
  ASSERT_TRUE(t.wait_for("next to it: "));
  t.type_line("1.125 2.375");
  ASSERT_TRUE(t.wait_for("Complete!"));
  ASSERT_TRUE(t.wait_for("(y/n) "));
  t.interrupt();
  EXPECT_EQ(t.wait_exit(), -1) << "ended by the interrupt";
  EXPECT_EQ(read_file(dir.file("coords.dat")), "");
}

}  // namespace
}  // namespace e2e
