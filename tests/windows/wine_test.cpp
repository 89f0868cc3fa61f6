// wine_test.cpp — the Windows build under Wine, held against this build's program: the same
// answers, files and environment must give the same console bytes, exit status and coords.dat on
// both hosts. SURVEY_WIN64_BUILD names the 64-bit Windows build directory; the suite makes its own
// Wine prefix there, in which "c:\temp" is <prefix>/drive_c/temp. SURVEY_WIN32_BUILD names the
// 32-bit build, which this machine cannot run and which is checked as built.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <vterm.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "support/host_contract.h"
#include "support/survey_texts.h"

namespace e2e {
namespace {

using test_texts::crlf;
using test_texts::one_location;
using test_texts::pause_texts;

namespace fs = std::filesystem;

// What the helper that holds the file exits with when the system refuses it for sharing.
constexpr int sharing_violation_exit = 32;

std::string from_env(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "" : value;
}

std::string first_existing(std::initializer_list<const char*> candidates) {
  for (const char* c : candidates)
    if (access(c, X_OK) == 0) return c;
  return "";
}

// The user the read-only case runs as: Wine, like the kernel, lets root write any file.
constexpr unsigned unprivileged_id = 65534;

// Where the Windows build and its Wine prefixes are: one for root, one for the unprivileged user
// (Wine serves only the owner of a prefix).
struct windows_side {
  std::string build = from_env("SURVEY_WIN64_BUILD");
  std::string loader = first_existing({"/usr/lib/wine/wine64", "/usr/bin/wine64"});
  std::string server = first_existing({"/usr/lib/wine/wineserver64", "/usr/bin/wineserver"});
  std::string prefix(bool unprivileged) const {
    return build + (unprivileged ? "/wineprefix-unprivileged" : "/wineprefix");
  }
  // Home and scratch space of Wine's runs, one per user; the server is found through it, so
  // every run of a user shares one server.
  std::string scratch(bool unprivileged = false) const {
    return build + (unprivileged ? "/wine-scratch-unprivileged" : "/wine-scratch");
  }
  std::string temp(bool unprivileged) const { return prefix(unprivileged) + "/drive_c/temp"; }
  std::string coords(bool unprivileged) const { return temp(unprivileged) + "/coords.dat"; }
  std::string exe(const std::string& name) const { return build + "/" + name + ".exe"; }
  std::map<std::string, std::string> environment(bool unprivileged) const {
    return {{"WINEPREFIX", prefix(unprivileged)},
            {"HOME", scratch(unprivileged)},
            {"TMPDIR", scratch(unprivileged)}};
  }
  // How every Windows program of the suite starts: in the user's prefix, with the address layout
  // fixed. Wine's loader must place its own pages at fixed addresses, and a randomised layout
  // that happens to sit there makes it fail before the program runs.
  run_options run(bool unprivileged) const {
    run_options o{.env = environment(unprivileged)};
    o.fixed_address_layout = true;
    return o;
  }
  std::string command(bool unprivileged, const std::string& program) const {
    std::string line = unprivileged ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    line += "env";
    for (const auto& [k, v] : environment(unprivileged))
      line += " " + k + "='" + v + "'";
    return line + " " + program;
  }
};

const windows_side& windows() {
  static const windows_side side;
  return side;
}

void give_to_unprivileged_user(const std::string& path) {
  if (chown(path.c_str(), unprivileged_id, unprivileged_id) != 0) ADD_FAILURE() << "chown " << path;
}

bool run_quietly(const std::string& command) {
  return std::system((command + " </dev/null >/dev/null 2>&1").c_str()) == 0;
}

// Right after a prefix is made, the system's own processes may still be starting, and a program
// started then can end before it runs. A prefix is ready once a program started in it runs to its
// own exit status.
bool programs_start(const windows_side& w, bool unprivileged) {
  const std::string exits_with_three = w.command(unprivileged, w.loader + " cmd.exe /c exit 3");
  for (int attempt = 0; attempt < 10; ++attempt) {
    const int status = std::system((exits_with_three + " </dev/null >/dev/null 2>&1").c_str());
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3) return true;
    sleep(1);
  }
  return false;
}

// The prefixes are made once (the first run of the suite takes a while); each user's server stays
// up for the whole suite.
class wine_prefixes : public testing::Environment {
 public:
  void SetUp() override {
    const windows_side& w = windows();
    if (w.build.empty() || w.loader.empty()) return;
    for (const bool unprivileged : {false, true}) {
      fs::create_directories(w.scratch(unprivileged));
      if (unprivileged) give_to_unprivileged_user(w.scratch(unprivileged));
      if (fs::exists(w.prefix(unprivileged) + "/drive_c/windows/system32/kernel32.dll")) continue;
      fs::create_directories(w.prefix(unprivileged));
      if (unprivileged) give_to_unprivileged_user(w.prefix(unprivileged));
      run_quietly("WINEDLLOVERRIDES='mscoree,mshtml=' " +
                  w.command(unprivileged, w.loader + " wineboot -i"));
      // Making the prefix goes on in the background after wineboot returns; the prefix is
      // finished when its last process has ended.
      run_quietly(w.command(unprivileged, w.server + " -w"));
    }
    // The first program of a session starts the system's own background processes, which stay
    // with the server and keep whatever standard handles they were given: give them none of a
    // run's.
    for (const bool unprivileged : {false, true}) {
      run_quietly(w.command(unprivileged, w.server + " -p"));
      run_quietly(w.command(unprivileged, w.loader + " wineboot"));
      if (!programs_start(w, unprivileged))
        ADD_FAILURE() << "no Windows program starts in " << w.prefix(unprivileged);
    }
  }
  void TearDown() override {
    const windows_side& w = windows();
    if (w.build.empty() || w.server.empty()) return;
    for (const bool unprivileged : {false, true})
      run_quietly(w.command(unprivileged, w.server + " -k"));
  }
};
[[maybe_unused]] testing::Environment* const prefix_environment =
    testing::AddGlobalTestEnvironment(new wine_prefixes);

// What a run starts from, the same on both hosts.
enum class answers_from { pipe, file, null_device };
enum class message_file_in { nowhere, working_directory, path };

struct scenario {
  std::string input;
  std::optional<std::string> old_file;  // coords.dat before the run
  bool read_only = false;
  bool temp_missing = false;
  bool held = false;  // another process holds coords.dat open
  message_file_in message_file = message_file_in::nowhere;
  answers_from stdin_kind = answers_from::pipe;
  bool output_to_file = false;
};

struct outcome {
  run_result run;
  std::optional<std::string> file;
};

std::string linux_message_file() {
  return read_file(std::string(SURVEY_BUILD_DIR) + "/coord.err");
}

// Starts the program through the shell when its standard input must be a file or a device.
run_options with_standard_input(run_options o, const scenario& s, const std::string& dir,
                                const std::vector<std::string>& command) {
  if (s.stdin_kind == answers_from::pipe) {
    o.program = command[0];
    o.args.assign(command.begin() + 1, command.end());
    o.input = s.input;
    return o;
  }
  std::string source = "/dev/null";
  if (s.stdin_kind == answers_from::file) {
    source = dir + "/answers.txt";
    write_file(source, s.input);
  }
  o.program = "/bin/sh";
  o.args = {"-c", "exec \"$@\" <'" + source + "'", "sh"};
  o.args.insert(o.args.end(), command.begin(), command.end());
  return o;
}

// The run's console: its standard output, or the file it was redirected to.
void take_console(outcome& out, const scenario& s, const std::string& console_file) {
  if (s.output_to_file) out.run.output = read_file(console_file);
}

void place_old_file(const std::string& path, const scenario& s) {
  if (!s.old_file) return;
  write_file(path, *s.old_file);
  if (s.read_only) chmod(path.c_str(), 0444);
}

outcome run_on_linux(const scenario& s) {
  private_dir temp;
  private_dir work;
  const std::string tmpdir = s.temp_missing ? temp.file("missing") : temp.path();
  place_old_file(temp.file("coords.dat"), s);
  run_options o{.cwd = work.path()};
  if (s.message_file == message_file_in::working_directory)
    write_file(work.file("coord.err"), linux_message_file());
  private_dir bin;
  if (s.message_file == message_file_in::path) {
    write_file(bin.file("coord.err"), linux_message_file());
    o.env["PATH"] = "/usr/bin::" + work.path() + ":" + bin.path() + "/";
  }
  if (s.output_to_file) o.stdout_file = work.file("console.txt");
  int holder = -1;
  if (s.held) {
    holder = open(temp.file("coords.dat").c_str(), O_RDONLY | O_CREAT, 0644);
    flock(holder, LOCK_EX | LOCK_NB);
  }
  outcome out{run_survey(tmpdir, with_standard_input(o, s, work.path(), {survey_binary()})), {}};
  if (holder >= 0) close(holder);
  take_console(out, s, o.stdout_file);
  out.file = read_file_if_exists(temp.file("coords.dat"));
  return out;
}

// Should Wine's loader still fail to lay out a new process ("wine: failed to map the shared user
// data"), it exits with 1 before the program's first instruction. Nothing of the program ran, so
// no file was touched and the run is simply started again; a program that did run is never
// repeated.
bool wine_did_not_start(const run_result& r) {
  const bool loader_failed = r.errors.starts_with("err:virtual:") ||
                             r.errors.find("wine: failed to map") != std::string::npos;
  return r.exit_status == 1 && r.output.empty() && loader_failed;
}

run_result run_under_wine(const std::string& scratch, const run_options& o) {
  run_result r = run_survey(scratch, o);
  for (int attempt = 1; attempt < 3 && wine_did_not_start(r); ++attempt) {
    std::fprintf(stderr, "Wine did not start the program (%s); starting it again\n",
                 r.errors.substr(0, r.errors.find('\n')).c_str());
    r = run_survey(scratch, o);
  }
  return r;
}

// A Windows program of the build run under Wine as root, with its standard input and output
// through pipes that the test holds (a live_run in Wine's scratch directory).
run_options windows_program(const std::string& name, const std::vector<std::string>& args) {
  const windows_side& w = windows();
  run_options o = w.run(false);
  o.program = w.loader;
  o.args = {w.exe(name)};
  o.args.insert(o.args.end(), args.begin(), args.end());
  return o;
}

// Holds c:\temp\coords.dat open without sharing until it goes; its input ends first, so it lets
// the file go itself.
class windows_holder {
 public:
  windows_holder()
      : process_(windows().scratch(), windows_program("hold_file", {"c:\\temp\\coords.dat"})) {}
  ~windows_holder() { process_.finish(); }
  bool held() { return process_.wait_for("held\n"); }

 private:
  live_run process_;
};

std::string windows_name_of(const std::string& unix_path) {
  std::string name = "z:" + unix_path;
  for (char& c : name)
    if (c == '/') c = '\\';
  return name;
}

outcome run_on_windows(const scenario& s) {
  const windows_side& w = windows();
  const bool unprivileged = s.read_only;
  fs::remove_all(w.temp(unprivileged));
  if (!s.temp_missing) fs::create_directories(w.temp(unprivileged));
  place_old_file(w.coords(unprivileged), s);
  private_dir work;
  run_options o = w.run(unprivileged);
  o.cwd = work.path();
  if (unprivileged) {
    give_to_unprivileged_user(w.temp(unprivileged));
    if (s.old_file) give_to_unprivileged_user(w.coords(unprivileged));
    o.cwd = "/";
    o.as_nobody = true;
  }
  const std::string message_file = read_file(w.build + "/coord.err");
  if (s.message_file == message_file_in::working_directory)
    write_file(work.file("coord.err"), message_file);
  private_dir bin;
  if (s.message_file == message_file_in::path) {
    write_file(bin.file("coord.err"), message_file);
    // Wine puts this in front of the system's own entries; the one that holds the file ends in
    // the separator already.
    o.env["WINEPATH"] =
        "c:\\windows;;" + windows_name_of(work.path()) + ";" + windows_name_of(bin.path()) + "\\";
  }
  if (s.output_to_file) o.stdout_file = work.file("console.txt");
  std::optional<windows_holder> holder;
  if (s.held) {
    write_file(w.coords(false), s.old_file.value_or(""));
    EXPECT_TRUE(holder.emplace().held()) << "the second process could not take the file";
  }
  outcome out{run_under_wine(w.scratch(),
                             with_standard_input(o, s, work.path(), {w.loader, w.exe("survey")})),
              {}};
  holder.reset();
  take_console(out, s, o.stdout_file);
  out.file = read_file_if_exists(w.coords(unprivileged));
  return out;
}

class WineRuns : public testing::Test {
 protected:
  void SetUp() override {
    if (windows().build.empty())
      GTEST_SKIP() << "set SURVEY_WIN64_BUILD to the 64-bit Windows build (make windows-test)";
    ASSERT_FALSE(windows().loader.empty()) << "wine64 is not installed";
  }

  // Runs the scenario on both hosts and holds them to the same bytes.
  static outcome expect_same_on_both(const scenario& s) {
    const outcome native = run_on_linux(s);
    const outcome windows = run_on_windows(s);
    EXPECT_EQ(native.run.errors, "");
    EXPECT_EQ(windows.run.exit_status, native.run.exit_status) << windows.run.errors;
    EXPECT_EQ(windows.run.output, native.run.output) << windows.run.errors;
    EXPECT_EQ(windows.file.has_value(), native.file.has_value());
    if (windows.file && native.file) {
      EXPECT_EQ(*windows.file, *native.file);
    }
    return windows;
  }
};

std::string fallback(int error_number) {
  return "Cannot open error file \"COORD.ERR\", error # " + std::to_string(error_number) + "." +
         crlf;
}

// Text with its line breaks and runs of blanks as single blanks: a phrase however it was wrapped.
std::string one_spaced(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\r' || c == '\n';
    if (!blank) {
      out += c;
    } else if (!out.empty() && out.back() != ' ') {
      out += ' ';
    }
  }
  return out;
}

// The Windows build ships the message file with the Windows wordings, the one this build makes
// beside its own (and checks) in windows-messages/.
TEST_F(WineRuns, TheWindowsBuildShipsTheWindowsWordings) {
  EXPECT_EQ(read_file(windows().build + "/coord.err"),
            read_file(std::string(SURVEY_BUILD_DIR) + "/windows-messages/coord.err"));
}

// What a Windows student reads when c:\temp is missing: Windows causes, no FIFOs or sockets, and
// the whole report, up to the statement's place and its line end.
TEST_F(WineRuns, TheReportOnTheCoordinateFileSpeaksOfWindows) {
  const outcome w = run_on_windows({.input = one_location,
                                    .temp_missing = true,
                                    .message_file = message_file_in::working_directory});
  EXPECT_EQ(w.run.exit_status, 4);
  const std::string flowing = one_spaced(w.run.output.substr(0, w.run.output.find("see note 1.1")));
  for (const char* said :
       {"c:\\temp is missing", "a folder or another program", "another program", "standard input"})
    EXPECT_NE(flowing.find(said), std::string::npos) << said << "\n" << w.run.output;
  for (const char* unsaid : {"FIFO", "socket", "another user"})
    EXPECT_EQ(flowing.find(unsaid), std::string::npos) << unsaid << "\n" << w.run.output;
  EXPECT_NE(w.run.output.find("see note 1.1 on"), std::string::npos) << w.run.output;
  EXPECT_NE(w.run.output.find(" driver.cpp." + crlf), std::string::npos) << w.run.output;
}

TEST_F(WineRuns, GoldenRunGivesTheReviewedBytesOnConsoleAndInFile) {
  const std::string answers = test_texts::seven_location_answers;
  struct row {
    const char* what;
    scenario s;
  };
  const row rows[] = {
      {"answers through a pipe", {.input = answers}},
      {"answers from a disk file", {.input = answers, .stdin_kind = answers_from::file}},
      {"console redirected to a file", {.input = answers, .output_to_file = true}},
      {"a longer old file is replaced", {.input = answers, .old_file = std::string(9000, 'x')}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const outcome w = expect_same_on_both(r.s);
    EXPECT_EQ(w.run.exit_status, 0);
    EXPECT_EQ(w.run.output, golden_file("seven_locations.console"));
    EXPECT_EQ(w.file.value_or("(none)"), golden_file("seven_locations.coords"));
  }
}

// Sessions of seven locations in the many spellings the reader accepts: numbers of every size in
// plain and exponent forms, commas, tabs and blanks between them, answers in both cases and in
// quotes, values spread over two lines, and lines ended by CR LF or by a bare LF.
class session_maker {
 public:
  explicit session_maker(std::uint32_t seed) : state_(0x9E3779B97F4A7C15ull * (seed + 7)) {}

  std::string session() {
    std::string input;
    for (int location = 0; location < 7; ++location) {
      const bool both_sides = next() % 2 == 0;
      input += answer(both_sides) + line_end();
      input += number();
      for (int more = both_sides ? 2 : 1; more > 0; --more)
        input += (next() % 6 == 0 ? line_end() : separator()) + number();
      input += line_end();
    }
    return input;
  }

 private:
  std::uint32_t next() {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state_ >> 33);
  }
  std::string pick(std::initializer_list<const char*> choices) {
    return *(choices.begin() + next() % choices.size());
  }
  std::string answer(bool both_sides) {
    return both_sides ? pick({"y", "Y", "yes", "'y'", " y"}) : pick({"n", "N", "no", "'n'", "n,"});
  }
  std::string line_end() { return next() % 2 == 0 ? "\r\n" : "\n"; }
  std::string separator() { return pick({" ", ",", " , ", "\t", "  "}); }
  std::string number() {
    std::string digits = std::to_string(next() % 10000000);
    const std::size_t point = next() % (digits.size() + 1);
    if (next() % 3 != 0) digits.insert(point, ".");
    std::string text = pick({"", "", "-", "+"}) + digits;
    if (next() % 3 == 0) text += pick({"E", "e", "D", "d"}) + std::to_string(int(next() % 9) - 4);
    return text;
  }
  std::uint64_t state_;
};

TEST_F(WineRuns, FortyCompleteRunsGiveTheSameBytes) {
  for (std::uint32_t seed = 0; seed < 40; ++seed) {
    const std::string input =
        seed == 0 ? std::string(test_texts::seven_location_answers) : session_maker(seed).session();
    SCOPED_TRACE(testing::Message() << "session " << seed << ":\n" << input);
    const outcome w = expect_same_on_both({.input = input});
    EXPECT_EQ(w.run.exit_status, 0) << w.run.output;
    if (HasFailure()) break;
  }
}

TEST_F(WineRuns, CoordinateFileFailuresAreReportedBeforeAnyPrompt) {
  struct row {
    const char* what;
    scenario s;
    int error_number;
  };
  const row rows[] = {
      {"c:\\temp missing", {.input = one_location, .temp_missing = true}, 137},
      {"held open by another process",
       {.input = one_location, .old_file = "in use", .held = true},
       160},
      {"read-only", {.input = one_location, .old_file = "kept", .read_only = true}, 137},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const outcome w = expect_same_on_both(r.s);
    EXPECT_EQ(w.run.exit_status, 4);
    EXPECT_EQ(w.run.output, fallback(r.error_number) + pause_texts);
    EXPECT_EQ(w.file, r.s.old_file);
  }
}

// The reader's refusals and the end of the input, each after one finished location, in the
// fallback form and in the message file's own words (found beside the program's working
// directory or along PATH).
TEST_F(WineRuns, ReaderFailuresGiveTheSameReports) {
  struct row {
    const char* what;
    std::string input;
    int error_number;
  };
  const row rows[] = {
      {"empty input", "", 94},
      {"input ending before the seventh location", one_location + one_location, 94},
      {"input ending inside a statement", one_location + "y\n1 0.5", 94},
      {"letters for a number", one_location + "y\nabc\n", 113},
      {"a lone point", one_location + "n\n.\n", 113},
      {"a sign apart from its digits", one_location + "n\n- 5\n", 113},
      {"31 digits", one_location + "n\n1234567890123456789012345678901 2\n", 113},
      {"a letter after a number", one_location + "y\n1.5q 0 2\n", 112},
      {"no exponent letter", one_location + "n\n1.5Q3 2\n", 112},
      {"two points", one_location + "n\n1.2.3 2\n", 112},
      {"a hexadecimal number", one_location + "n\r\n0x10 2\r\n", 112},
      {"a repeat count of zero for a number", one_location + "n\n0*1\n", 126},
      {"a repeat count of zero for the answer", one_location + "0*n\n", 126},
      {"text after a quoted answer", one_location + "'n'x\n", 112},
  };
  for (const message_file_in where :
       {message_file_in::nowhere, message_file_in::working_directory, message_file_in::path}) {
    for (const row& r : rows) {
      SCOPED_TRACE(testing::Message() << r.what << ", message file " << static_cast<int>(where));
      const outcome w = expect_same_on_both({.input = r.input, .message_file = where});
      EXPECT_EQ(w.run.exit_status, 4);
      const bool fallback_form = w.run.output.find(fallback(r.error_number)) != std::string::npos;
      EXPECT_EQ(fallback_form, where == message_file_in::nowhere) << w.run.output;
    }
  }
}

// A folder named coords.dat in c:\temp: the delete leaves it and the open refuses it, error 137
// before the first question, in words that name a folder in the file's place; the folder stays.
TEST_F(WineRuns, FolderInTheFilesPlaceIsRefusedAtTheOpen) {
  const windows_side& w = windows();
  fs::remove_all(w.temp(false));
  fs::create_directories(w.coords(false));
  private_dir work;
  write_file(work.file("coord.err"), read_file(w.build + "/coord.err"));
  run_options o = windows_program("survey", {});
  o.cwd = work.path();
  o.input = one_location;
  const run_result r = run_under_wine(w.scratch(), o);
  EXPECT_EQ(r.exit_status, 4) << r.errors;
  const std::string flowing = one_spaced(r.output);
  EXPECT_NE(flowing.find("a folder or another program"), std::string::npos) << r.output;
  EXPECT_NE(flowing.find("see note 1.1 on"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("(y/n)"), std::string::npos) << r.output;
  EXPECT_TRUE(fs::is_directory(w.coords(false)));
}

// Another program that reads c:\temp\coords.dat and lets others delete it: the run's delete is
// left pending until that program closes the file, its open is refused (error 160), and the old
// file is gone once the holder lets it go.
TEST_F(WineRuns, HolderThatSharesDeleteLosesTheFileWhenItCloses) {
  const windows_side& w = windows();
  fs::remove_all(w.temp(false));
  fs::create_directories(w.temp(false));
  write_file(w.coords(false), "last results");
  live_run holder(w.scratch(), windows_program("hold_file", {"c:\\temp\\coords.dat", "--reader"}));
  ASSERT_TRUE(holder.wait_for("held\n")) << holder.output();
  private_dir work;
  run_options o = windows_program("survey", {});
  o.cwd = work.path();
  o.input = one_location;
  const run_result r = run_under_wine(w.scratch(), o);
  EXPECT_EQ(r.exit_status, 4) << r.errors;
  EXPECT_EQ(r.output, fallback(160) + pause_texts);
  EXPECT_EQ(holder.finish().exit_status, 0);
  EXPECT_FALSE(fs::exists(w.coords(false)));
}

// While the run holds the file, from its open before the first question to its close at the
// stop, no other process can open it.
TEST_F(WineRuns, NoOtherProcessOpensTheFileWhileTheRunHoldsIt) {
  const windows_side& w = windows();
  fs::remove_all(w.temp(false));
  fs::create_directories(w.temp(false));
  live_run run(w.scratch(), windows_program("survey", {}));
  ASSERT_TRUE(run.wait_for("(y/n) ")) << run.output();
  live_run other(w.scratch(), windows_program("hold_file", {"c:\\temp\\coords.dat", "--reader"}));
  EXPECT_EQ(other.finish().exit_status, sharing_violation_exit);
  run.send(test_texts::seven_location_answers);
  const run_result r = run.finish();
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.output, golden_file("seven_locations.console"));
  EXPECT_EQ(read_file(w.coords(false)), golden_file("seven_locations.coords"));
}

// The Win32 host meets the contract the unit tests hold the in-memory and POSIX hosts to, run by
// a Windows program of the build in a folder of c:\temp. As the unprivileged user: Wine, like the
// kernel, lets root write a read-only file. (The program's lines end as a Windows console's do.)
TEST_F(WineRuns, Win32HostMeetsTheHostContract) {
  const windows_side& w = windows();
  const std::string folder = w.temp(true) + "/contract";
  fs::remove_all(folder);
  fs::create_directories(folder);
  give_to_unprivileged_user(w.temp(true));
  give_to_unprivileged_user(folder);
  run_options o = w.run(true);
  o.cwd = "/";
  o.program = w.loader;
  o.as_nobody = true;
  o.args = {w.exe("host_contract"), "c:\\temp\\contract"};
  const run_result r = run_under_wine(w.scratch(true), o);
  EXPECT_EQ(r.exit_status, 0) << r.output << r.errors;
  for (const host_contract::contract_case& c : host_contract::cases())
    EXPECT_NE(r.output.find(std::string("ok: ") + c.what + crlf), std::string::npos)
        << c.what << "\n"
        << r.output;
  fs::remove_all(folder);
}

// "--help" and "--version" are answered alike on both hosts, and neither touches the last
// results.
TEST_F(WineRuns, HelpAndVersionAnswerAsOnLinux) {
  const windows_side& w = windows();
  for (const char* argument : {"--help", "--version"}) {
    SCOPED_TRACE(argument);
    private_dir temp;
    write_file(temp.file("coords.dat"), "last results");
    const run_result native = run_survey(temp.path(), {.input = one_location, .args = {argument}});
    fs::remove_all(w.temp(false));
    fs::create_directories(w.temp(false));
    write_file(w.coords(false), "last results");
    run_options o = windows_program("survey", {argument});
    o.input = one_location;
    const run_result windows = run_under_wine(w.scratch(), o);
    EXPECT_EQ(native.exit_status, 0);
    EXPECT_EQ(windows.exit_status, 0) << windows.errors;
    EXPECT_EQ(windows.output, native.output);
    EXPECT_EQ(read_file(temp.file("coords.dat")), "last results");
    EXPECT_EQ(read_file(w.coords(false)), "last results");
  }
}

TEST_F(WineRuns, NullDeviceInputIsTheEndOfInputAndNoConsoleToWaitOn) {
  const outcome w = expect_same_on_both({.input = "", .stdin_kind = answers_from::null_device});
  EXPECT_EQ(w.run.exit_status, 4);
  EXPECT_NE(w.run.output.find(fallback(94) + pause_texts), std::string::npos) << w.run.output;
}

// What a person sees on a terminal of 80 columns and 200 lines (the size the runs are given) once
// the bytes are shown: each line as it stands, without trailing blanks, and no empty lines at the
// end. libvterm plays the terminal: line ends, backspaces, cursor moves and positions, erasing
// and wrapping; colours, modes and the window title change nothing that is seen.
class terminal_screen {
 public:
  explicit terminal_screen(const std::string& bytes) : vt_(vterm_new(rows, columns), vterm_free) {
    vterm_set_utf8(vt_.get(), 1);
    screen_ = vterm_obtain_screen(vt_.get());
    vterm_screen_reset(screen_, 1);
    vterm_input_write(vt_.get(), bytes.data(), bytes.size());
    vterm_state_get_cursorpos(vterm_obtain_state(vt_.get()), &cursor_);
  }

  // The line the cursor is on, after the line above it (an answer longer than the rest of the
  // prompt's line wraps onto the next), without trailing blanks.
  std::string cursor_line() const {
    std::string lines = cursor_.row > 0 ? line(cursor_.row - 1) : "";
    lines.resize(columns, ' ');
    return trimmed(lines + line(cursor_.row));
  }

  std::string text() const {
    std::vector<std::string> shown;
    for (int r = 0; r < rows; ++r)
      shown.push_back(trimmed(line(r)));
    while (!shown.empty() && shown.back().empty())
      shown.pop_back();
    std::string all;
    for (const std::string& row : shown)
      all += row + "\n";
    return all;
  }

 private:
  static constexpr int rows = 200;
  static constexpr int columns = 80;

  static std::string trimmed(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }

  std::string line(int r) const {
    char text[columns * 4];
    const VTermRect rect{r, r + 1, 0, columns};
    return std::string(text, vterm_screen_get_text(screen_, text, sizeof text, rect));
  }

  std::unique_ptr<VTerm, void (*)(VTerm*)> vt_;
  VTermScreen* screen_ = nullptr;
  VTermPos cursor_{};
};

// A terminal of 80 columns and 200 lines, so that a whole session fits without scrolling, that
// starts a new line at a line feed as a terminal normally does. Standard error goes to a file:
// the program never writes there, and Wine's own complaints (no display to open a window on) are
// no part of the console the student sees. A console of Wine's echoes what is typed itself, so
// its terminal does not: a key that came before Wine took the terminal over would otherwise be
// shown twice.
enum class terminal_echo { on, left_to_the_console };
run_options at_tall_terminal(run_options o, const std::string& errors_file,
                             const std::vector<std::string>& command,
                             terminal_echo echo = terminal_echo::on) {
  const std::string modes = echo == terminal_echo::on ? "opost onlcr" : "opost onlcr -echo";
  o.program = "/bin/sh";
  o.args = {"-c", "stty rows 200 cols 80 " + modes + " && exec \"$@\" 2>'" + errors_file + "'",
            "sh"};
  o.args.insert(o.args.end(), command.begin(), command.end());
  return o;
}

// The seven locations of the reviewed session as a student types them: key by key, Enter as
// the CR a terminal sends, and one slip put right with Backspace (DEL). No answer ends exactly at
// the 80th column ("2" stands for "2.0"): a Windows console moves the cursor to the next line as
// soon as a line is full, a terminal only when the next character comes, so the Enter after it
// would leave one more empty line on Windows whatever the program does.
struct typed_answer {
  const char* after;  // the prompt the answer waits for
  std::string keys;
};
const std::string enter = "\r";
const std::string backspace = "\x7f";
const std::vector<typed_answer> typed_session = {
    {"(y/n) ", "n"},   {"next to it: ", "1.125 2.375"},
    {"(y/n) ", "y"},   {"on the right: ", "1.2685" + backspace + "64 0.5 2"},
    {"(y/n) ", "Y"},   {"on the right: ", "0.00004 -1.2686 1.2686"},
    {"(y/n) ", "n"},   {"next to it: ", "-1.2686 -2.0"},
    {"(y/n) ", "y"},   {"on the right: ", "2.5 2.5 3.0"},
    {"(y/n) ", "yes"}, {"on the right: ", "-1.2686, -2.0, -0.5"},
    {"(y/n) ", "no"},  {"next to it: ", "2.5, 2.0"},
};

// How long one step may take on a loaded machine; the run's first console takes longest.
constexpr auto step_time = std::chrono::seconds(60);

struct typed_outcome {
  std::string screen;  // what the terminal received
  int exit_status = -2;
  bool paused = false;  // still waiting at the pause before Enter was pressed
};

// Waits until the cursor's line ends with the text as a person sees it: a console may
// draw a blank by moving the cursor, and redraw a line as it is edited. False after the time.
bool cursor_line_shows(terminal_run& t, std::string text) {
  using namespace std::chrono_literals;
  text.erase(text.find_last_not_of(' ') + 1);
  const auto deadline = std::chrono::steady_clock::now() + step_time;
  const auto shown = [&] { return terminal_screen(t.screen()).cursor_line().ends_with(text); };
  while (!shown()) {
    // Takes what the run writes meanwhile; false once it has ended.
    if (std::chrono::steady_clock::now() >= deadline || !t.still_running_after(20ms))
      return shown();
  }
  return true;
}

// Types the session into the run, each key once the previous one shows, each answer once its
// prompt shows; then Enter at the pause.
typed_outcome type_session(terminal_run& t) {
  typed_outcome out;
  for (const typed_answer& answer : typed_session) {
    if (!cursor_line_shows(t, answer.after)) {
      ADD_FAILURE() << "no prompt \"" << answer.after << "\":\n" << t.screen();
      return {t.screen()};
    }
    std::string shown;
    for (const char key : answer.keys) {
      t.type(std::string(1, key));
      if (key == backspace[0])
        shown.pop_back();
      else
        shown += key;
      if (!cursor_line_shows(t, answer.after + shown)) {
        ADD_FAILURE() << "the line does not show \"" << shown << "\":\n" << t.screen();
        return {t.screen()};
      }
    }
    t.type(enter);
  }
  if (!cursor_line_shows(t, "Press Enter to Continue.")) {
    ADD_FAILURE() << "no pause:\n" << t.screen();
    return {t.screen()};
  }
  out.paused = t.still_running_after(std::chrono::seconds(1));
  t.type(enter);
  out.exit_status = t.wait_exit(step_time);
  out.screen = t.screen();
  return out;
}

// A whole session typed at a console: Wine gives a console program a real console when its
// standard input is a terminal, so the Windows build reads with the console's own line editing,
// as on Windows, and is held against the Linux program at a terminal given the same keys.
TEST_F(WineRuns, SessionTypedAtTheConsoleKeyByKey) {
  const windows_side& w = windows();
  private_dir linux_temp;
  private_dir errors;
  typed_outcome native;
  {
    terminal_run t(linux_temp.path(),
                   at_tall_terminal({}, errors.file("linux"), {survey_binary()}));
    native = type_session(t);
  }
  fs::remove_all(w.temp(false));
  fs::create_directories(w.temp(false));
  typed_outcome windows;
  {
    terminal_run t(w.scratch(), at_tall_terminal(w.run(false), errors.file("windows"),
                                                 {w.loader, w.exe("survey")},
                                                 terminal_echo::left_to_the_console));
    windows = type_session(t);
  }
  EXPECT_EQ(read_file(errors.file("linux")), "");
  EXPECT_EQ(native.exit_status, 0);
  EXPECT_TRUE(native.paused) << "the Linux pause waits for Enter";
  EXPECT_EQ(windows.exit_status, 0) << windows.screen;
  EXPECT_TRUE(windows.paused) << "the Windows pause waits for Enter";
  const std::string seen = terminal_screen(native.screen).text();
  EXPECT_EQ(terminal_screen(windows.screen).text(), seen)
      << "Wine's standard error:\n"
      << read_file_if_exists(errors.file("windows")).value_or("")
      << "\nWhat the terminal received:\n"
      << testing::PrintToString(windows.screen);
  EXPECT_NE(seen.find("on the right: 1.26864 0.5 2\n"), std::string::npos)
      << "the slip is put right on the screen\n"
      << seen;
  EXPECT_EQ(read_file(linux_temp.file("coords.dat")), golden_file("seven_locations.coords"));
  EXPECT_EQ(read_file_if_exists(w.coords(false)).value_or("(none)"),
            golden_file("seven_locations.coords"));
}

// The 32-bit build cannot run here: it is checked as built, and the 64-bit one with it.
// survey-map.exe draws the same bytes as the Linux build, to a file and to standard output, and
// refuses to write over its own input.
TEST_F(WineRuns, SurveyMapDrawsTheSameBytesAsTheLinuxBuild) {
  const windows_side& w = windows();
  private_dir work;
  const std::string coords = work.file("seven.coords");
  write_file(coords, golden_file("seven_locations.coords"));
  const std::string reviewed_map =
      read_file(std::string(SURVEY_SOURCE_DIR) + "/tests/map/golden/seven_locations.svg");
  struct row {
    const char* what;
    std::vector<std::string> args;  // after the coordinate file
    const char* output_file;        // "" for standard output
  };
  const row rows[] = {
      {"map to a file", {"-o", windows_name_of(work.file("map.svg"))}, "map.svg"},
      {"map to standard output", {"-o", "-"}, ""},
      {"plot of f to a file",
       {"--function", "--from", "-5", "--to", "60", "-o", windows_name_of(work.file("f.svg"))},
       "f.svg"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    run_options windows_run = windows_program("survey-map", {windows_name_of(coords)});
    windows_run.args.insert(windows_run.args.end(), r.args.begin(), r.args.end());
    const run_result on_windows = run_under_wine(w.scratch(), windows_run);
    ASSERT_EQ(on_windows.exit_status, 0) << on_windows.errors;
    const std::string drawn = *r.output_file == '\0'
                                  ? on_windows.output
                                  : read_file_if_exists(work.file(r.output_file)).value_or("");
    run_options linux_run{.program = SURVEY_MAP_BINARY};
    linux_run.args = {coords};
    for (const std::string& arg : r.args)
      linux_run.args.push_back(arg.starts_with("z:") ? "-" : arg);
    const run_result on_linux = run_survey(work.path(), linux_run);
    ASSERT_EQ(on_linux.exit_status, 0) << on_linux.errors;
    EXPECT_EQ(drawn, on_linux.output);
    if (std::string(r.what).starts_with("map")) {
      EXPECT_EQ(drawn, reviewed_map);
    }
  }
  run_options over_input = windows_program("survey-map", {windows_name_of(coords), "-o", coords});
  const run_result refused = run_under_wine(w.scratch(), over_input);
  EXPECT_EQ(refused.exit_status, 2);
  EXPECT_TRUE(refused.errors.starts_with("survey-map: the output ")) << refused.errors;
  EXPECT_EQ(read_file(coords), golden_file("seven_locations.coords"));
}

// survey-map.exe writes to a device named as Windows names it (NUL in any case, with or without its
// colon), as the Linux build writes to /dev/null: the device takes the picture, no file is made
// beside it, and the tool says where the picture went (a line of a Windows text stream, ended by
// CR LF). CON is the console, given here by Wine to a program at a terminal, which then shows the
// picture.
TEST_F(WineRuns, SurveyMapWritesToADeviceAsTheDevice) {
  const windows_side& w = windows();
  private_dir work;
  const std::string coords = work.file("seven.coords");
  write_file(coords, golden_file("seven_locations.coords"));
  for (const char* device : {"NUL", "nul", "NUL:"}) {
    SCOPED_TRACE(device);
    run_options o = windows_program("survey-map", {windows_name_of(coords), "-o", device});
    o.cwd = work.path();
    const run_result r = run_under_wine(w.scratch(), o);
    EXPECT_EQ(r.exit_status, 0) << r.errors;
    EXPECT_EQ(r.output, "");
    EXPECT_NE(r.errors.find("survey-map: wrote the map to \"" + std::string(device) + "\"\r\n"),
              std::string::npos)
        << r.errors;
    std::vector<std::string> left;
    for (const fs::directory_entry& e : fs::directory_iterator(work.path()))
      left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"seven.coords"});
  }
  private_dir errors;
  terminal_run t(w.scratch(), at_tall_terminal(w.run(false), errors.file("windows"),
                                               {w.loader, w.exe("survey-map"),
                                                windows_name_of(coords), "-o", "CON"}));
  EXPECT_EQ(t.wait_exit(step_time), 0) << read_file_if_exists(errors.file("windows")).value_or("");
  // The console draws the picture in lines of its width: its first line is whole.
  EXPECT_NE(t.screen().find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"), std::string::npos)
      << t.screen();
  EXPECT_NE(read_file_if_exists(errors.file("windows"))
                .value_or("")
                .find("survey-map: wrote the map to \"CON\"\r\n"),
            std::string::npos);
}

// survey-map.exe --help names the file it reads by default: the survey's c:\temp\coords.dat.
TEST_F(WineRuns, SurveyMapHelpNamesTheWindowsCoordinateFile) {
  const run_result help =
      run_under_wine(windows().scratch(), windows_program("survey-map", {"--help"}));
  EXPECT_EQ(help.exit_status, 0) << help.errors;
  const std::string flowing = one_spaced(help.output);
  EXPECT_NE(flowing.find("default c:\\temp\\coords.dat"), std::string::npos) << help.output;
  for (const char* unsaid : {"TMPDIR", "/tmp"})
    EXPECT_EQ(help.output.find(unsaid), std::string::npos) << unsaid << "\n" << help.output;
}

std::string command_output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
      out.append(buf, n);
    pclose(p);
  }
  return out;
}

std::vector<std::string> imported_dlls(const std::string& dump) {
  std::vector<std::string> dlls;
  std::istringstream lines(dump);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t at = line.find("DLL Name: ");
    if (at == std::string::npos) continue;
    std::string name = line.substr(at + 10);
    for (char& c : name)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    dlls.push_back(name);
  }
  return dlls;
}

TEST(WindowsBuilds, ConsoleExecutablesImportingOnlySystemDlls) {
  struct row {
    const char* build_variable;
    const char* objdump;
    const char* format;
  };
  const row rows[] = {
      {"SURVEY_WIN64_BUILD", "x86_64-w64-mingw32-objdump", "file format pei-x86-64"},
      {"SURVEY_WIN32_BUILD", "i686-w64-mingw32-objdump", "file format pei-i386"},
  };
  const std::set<std::string> system_dlls = {"kernel32.dll", "msvcrt.dll"};
  for (const row& r : rows) {
    SCOPED_TRACE(r.build_variable);
    const std::string build = from_env(r.build_variable);
    if (build.empty()) GTEST_SKIP() << "set " << r.build_variable << " to check that build";
    for (const char* program : {"survey.exe", "survey-map.exe"}) {
      SCOPED_TRACE(program);
      const std::string dump =
          command_output(std::string(r.objdump) + " -p '" + build + "/" + program + "' 2>&1");
      EXPECT_NE(dump.find(r.format), std::string::npos) << dump;
      EXPECT_NE(dump.find("(Windows CUI)"), std::string::npos) << "a console program\n" << dump;
      const std::vector<std::string> dlls = imported_dlls(dump);
      EXPECT_FALSE(dlls.empty()) << dump;
      for (const std::string& dll : dlls)
        EXPECT_TRUE(system_dlls.count(dll)) << dll << " is not a DLL of the system";
    }
    EXPECT_TRUE(fs::exists(build + "/coord.err")) << "the message file beside the program";
  }
}

}  // namespace
}  // namespace e2e
