// fault_injection_test.cpp — a complete seven-location session, run once for every platform call
// it makes with that call failing (and every write once more writing one byte short): the exit
// status, the one report and its error number and file clause, what the console shows and what
// the coordinate file keeps, by the kind of call and the phase of the run it falls in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "message_file_fixture.h"
#include "support/in_process_run.h"
#include "support/survey_texts.h"
#include "textio/host/forwarding_platform.h"

namespace {

using test_texts::crlf;
using test_texts::pause_texts;

using namespace textio;
using textio::testing_support::in_process_run;

const std::string seven_answers = test_texts::seven_location_answers;

const std::string coords_name = "c:\\temp\\coords.dat";
// Longer than a complete run's file, so the first record has to cut it.
const std::string old_file_contents = std::string(3000, 'O') + crlf;

// One platform call of the clean run, with what the expectations need to place it.
struct traced_call {
  std::string name;
  handle h = null_handle;
  std::string path;     // the file name the call works on, if any
  std::string written;  // a console write's bytes
};

// Where a call falls, found from its name, its handle and its place among the calls of the clean
// run.
enum class fault_kind {
  start_handle,
  host_path_lookup,
  coords_memory,
  delete_old,
  create_open,
  device_check,
  console_output_handle,
  console_output_memory,
  console_input_memory,
  memory_release,
  console_input_handle,
  terminal_check,
  console_write,
  input_read,
  cut_size,
  cut_seek,
  cut_truncate,
  write_out_seek,
  file_write,
  file_close,
  stop_write,
  pause_output_handle,
  pause_input_handle,
  pause_write,
  pause_terminal_check,
};

// What the coordinate file holds after the run.
enum class file_state {
  complete,              // the clean run's file
  as_before_run,         // absent, or the old file untouched
  as_opened,             // empty when created, the old file when it survived the delete
  finished_locations,    // the five records of every location finished before the fault
  empty,                 // the close wrote nothing
  all_but_the_last_byte  // the close's write came one byte short
};

// What the file clause of a worded report names.
enum class named_unit { none, stdin_unit, stdout_unit, coords_unit };

struct outcome {
  int exit_code;
  int error_number;  // 0: no report
  named_unit subject;
  file_state file;
};

struct expectation {
  fault_kind kind;
  failure fail_with;
  outcome failed;
  std::optional<outcome> short_write;  // writes only
};

const expectation expectations[] = {
    // The handles taken at the start are asked for again where they are used.
    {fault_kind::start_handle, failure::other, {0, 0, named_unit::none, file_state::complete}, {}},
    {fault_kind::host_path_lookup,
     failure::other,
     {4, 137, named_unit::coords_unit, file_state::as_before_run},
     {}},
    {fault_kind::coords_memory,
     failure::no_memory,
     {4, 80, named_unit::none, file_state::as_before_run},
     {}},
    {fault_kind::delete_old,
     failure::access_denied,
     {0, 0, named_unit::none, file_state::complete},
     {}},
    {fault_kind::create_open,
     failure::access_denied,
     {4, 137, named_unit::coords_unit, file_state::as_opened},
     {}},
    {fault_kind::device_check, failure::other, {0, 0, named_unit::none, file_state::complete}, {}},
    {fault_kind::console_output_handle,
     failure::other,
     {4, 137, named_unit::stdout_unit, file_state::finished_locations},
     {}},
    {fault_kind::console_output_memory,
     failure::no_memory,
     {4, 80, named_unit::none, file_state::finished_locations},
     {}},
    {fault_kind::console_input_memory,
     failure::no_memory,
     {4, 80, named_unit::none, file_state::finished_locations},
     {}},
    {fault_kind::memory_release,
     failure::other,
     {0, 0, named_unit::none, file_state::complete},
     {}},
    {fault_kind::console_input_handle,
     failure::other,
     {4, 137, named_unit::stdin_unit, file_state::finished_locations},
     {}},
    {fault_kind::terminal_check,
     failure::other,
     {0, 0, named_unit::none, file_state::complete},
     {}},
    {fault_kind::console_write,
     failure::other,
     {4, 125, named_unit::stdout_unit, file_state::finished_locations},
     outcome{4, 125, named_unit::stdout_unit, file_state::finished_locations}},
    {fault_kind::input_read,
     failure::other,
     {4, 124, named_unit::stdin_unit, file_state::finished_locations},
     {}},
    {fault_kind::cut_size, failure::other, {4, 95, named_unit::none, file_state::as_opened}, {}},
    {fault_kind::cut_seek, failure::other, {4, 95, named_unit::none, file_state::as_opened}, {}},
    {fault_kind::cut_truncate,
     failure::other,
     {4, 95, named_unit::none, file_state::as_opened},
     {}},
    {fault_kind::write_out_seek,
     failure::other,
     {4, 122, named_unit::coords_unit, file_state::empty},
     {}},
    {fault_kind::file_write,
     failure::disk_full,
     {4, 125, named_unit::coords_unit, file_state::empty},
     outcome{4, 125, named_unit::coords_unit, file_state::all_but_the_last_byte}},
    {fault_kind::file_close,
     failure::other,
     {4, 123, named_unit::coords_unit, file_state::complete},
     {}},
    {fault_kind::stop_write,
     failure::other,
     {4, 125, named_unit::stdout_unit, file_state::complete},
     outcome{4, 125, named_unit::stdout_unit, file_state::complete}},
    // The pause's result is never looked at.
    {fault_kind::pause_output_handle,
     failure::other,
     {0, 0, named_unit::none, file_state::complete},
     {}},
    {fault_kind::pause_input_handle,
     failure::other,
     {0, 0, named_unit::none, file_state::complete},
     {}},
    {fault_kind::pause_write,
     failure::other,
     {0, 0, named_unit::none, file_state::complete},
     outcome{0, 0, named_unit::none, file_state::complete}},
    {fault_kind::pause_terminal_check,
     failure::other,
     {0, 0, named_unit::none, file_state::complete},
     {}},

    // What the host reports for a reader of the console that has gone away (the broken-pipe
    // signal is ignored), a size limit on a redirected console (the file-size signal likewise),
    // a coordinate file that another run holds, and a lock that cannot be taken at all. A
    // standard input left non-blocking never fails: the host waits on it.
    {fault_kind::console_write,
     failure::broken_pipe,
     {4, 125, named_unit::stdout_unit, file_state::finished_locations},
     outcome{4, 125, named_unit::stdout_unit, file_state::finished_locations}},
    {fault_kind::console_write,
     failure::disk_full,
     {4, 125, named_unit::stdout_unit, file_state::finished_locations},
     {}},
    {fault_kind::stop_write,
     failure::broken_pipe,
     {4, 125, named_unit::stdout_unit, file_state::complete},
     {}},
    {fault_kind::delete_old,
     failure::sharing_violation,
     {4, 160, named_unit::coords_unit, file_state::as_before_run},
     {}},
    {fault_kind::delete_old,
     failure::lock_failed,
     {4, 137, named_unit::coords_unit, file_state::as_before_run},
     {}},
    {fault_kind::create_open,
     failure::sharing_violation,
     {4, 160, named_unit::coords_unit, file_state::as_opened},
     {}},
    {fault_kind::create_open,
     failure::lock_failed,
     {4, 137, named_unit::coords_unit, file_state::as_opened},
     {}},
};

// Every row for the kind: the first is the kind's ordinary failure, the others the host's own.
std::vector<const expectation*> expectations_for(fault_kind kind) {
  std::vector<const expectation*> rows;
  for (const expectation& e : expectations)
    if (e.kind == kind) rows.push_back(&e);
  if (rows.empty()) throw std::logic_error("no expectation for a fault kind");
  return rows;
}

// The ways of running the session that the sweep covers.
struct session_setup {
  const char* what;
  bool old_file_survives;  // an old, longer file is there and the delete cannot remove it
  std::size_t max_read;    // input arrives in blocks of at most this many bytes
  bool worded_reports;     // a message file is there, so reports name their connection
};

// The clean run of a session and the landmarks that place every call.
class clean_session {
 public:
  explicit clean_session(const session_setup& setup) : setup_(setup) {
    in_process_run r(seven_answers);
    prepare(r);
    call_recorder trace(r.host);
    fault_platform counter(trace);
    exit_code = r.run(&counter);
    console = r.console();
    file = r.coords().value_or("<none>");
    // The exit is not a call the run can see fail.
    for (const seen_call& c : trace.seen)
      if (c.name != "exit_process") calls.push_back({c.name, c.h, c.path, {}});
    counted = counter.calls;
    stdout_handle = r.host.std_handle(std_stream::output);
    coords_path = r.coords_path();
    name_given_handles();
    coords_handle = calls[create_index()].h;
    take_console_writes(r.host);
  }

  // Sets up a run of this session (input, message file, old file, block size).
  void prepare(in_process_run& r) const {
    r.host.input = seven_answers;
    r.host.max_read = setup_.max_read;
    // An old, longer file that the delete cannot remove, so the first record has to cut it off.
    if (setup_.old_file_survives)
      r.host.files[r.coords_path()] = {.data = old_file_contents, .undeletable = true};
    if (setup_.worded_reports) r.host.files["coord.err"].data = worded_messages();
  }

  // Every message says its own error number, so a worded report shows which error it is.
  static std::string worded_messages() {
    testing_support::message_file_image image;
    for (unsigned n = 2; n <= 256; ++n)  // error numbers of message indices 1 to 255
      image.message(n, "E" + std::to_string(n));
    return image.bytes();
  }

  fault_kind kind_of(std::size_t index) const {
    const traced_call& c = calls[index];
    const bool on_file = c.h == coords_handle && c.h != null_handle;
    if (c.name == "release") return fault_kind::memory_release;
    if (c.name == "allocate") {
      if (index < create_index()) return fault_kind::coords_memory;
      return calls[last_before(index, "std_handle")].h == stdout_handle
                 ? fault_kind::console_output_memory
                 : fault_kind::console_input_memory;
    }
    if (index < first_of("host_path")) return fault_kind::start_handle;
    if (c.name == "host_path") return fault_kind::host_path_lookup;
    if (index < create_index() && c.name == "delete_file") return fault_kind::delete_old;
    if (index == create_index()) return fault_kind::create_open;
    if (c.name == "is_character_device") return fault_kind::device_check;
    if (index > file_close_index()) {
      if (index < pause_index()) return fault_kind::stop_write;
      if (c.name == "std_handle")
        return index + 1 < calls.size() && calls[index + 1].name == "write"
                   ? fault_kind::pause_output_handle
                   : fault_kind::pause_input_handle;
      if (c.name == "write") return fault_kind::pause_write;
      if (c.name == "is_console") return fault_kind::pause_terminal_check;
    }
    if (on_file && index >= last_progress_index()) {
      if (c.name == "seek") return fault_kind::write_out_seek;
      if (c.name == "write") return fault_kind::file_write;
      if (c.name == "close") return fault_kind::file_close;
    }
    if (c.name == "file_size") return fault_kind::cut_size;
    if (c.name == "seek") return fault_kind::cut_seek;
    if (c.name == "truncate_at_position") return fault_kind::cut_truncate;
    if (c.name == "std_handle")
      return c.h == stdout_handle ? fault_kind::console_output_handle
                                  : fault_kind::console_input_handle;
    if (c.name == "is_console") return fault_kind::terminal_check;
    if (c.name == "write" && c.h == stdout_handle) return fault_kind::console_write;
    if (c.name == "read") return fault_kind::input_read;
    throw std::logic_error("a call of the clean run has no kind: " + c.name);
  }

  // Locations whose records went into the file's buffer before the call: each location's
  // records follow its progress line on the console.
  std::size_t locations_before(std::size_t index) const {
    std::size_t n = 0;
    for (std::size_t i = 0; i < index; ++i)
      n += is_progress_line(calls[i]) ? 1 : 0;
    return n;
  }

  // The clean run's console up to (not including) the call.
  std::string console_before(std::size_t index) const {
    std::string text;
    for (std::size_t i = 0; i < index; ++i)
      if (calls[i].name == "write" && calls[i].h == stdout_handle) text += calls[i].written;
    return text;
  }

  // The clean run's console when the call at index failed (or wrote short) and the run went on:
  // the failing write loses its bytes (or its last byte); a failed output handle at the pause
  // loses every pause text.
  std::string console_after_ignored_fault(std::size_t index, bool short_write) const {
    std::string text;
    const bool pause_texts_lost = kind_of(index) == fault_kind::pause_output_handle;
    for (std::size_t i = 0; i < calls.size(); ++i) {
      if (calls[i].name != "write" || calls[i].h != stdout_handle) continue;
      const std::string& w = calls[i].written;
      if (i == index)
        text += short_write ? w.substr(0, w.size() - 1) : "";
      else if (!(pause_texts_lost && i > index))
        text += w;
    }
    return text;
  }

  // Whether the report's closing of the console ends its last line: not when the console was
  // never connected or is closed already, nor when the last console record was the progress
  // line, whose line is continued by the next record.
  bool console_line_ended_at(std::size_t index) const {
    if (!console_connected_at(index)) return false;
    for (std::size_t i = index + 1; i-- > 0;)
      if (calls[i].name == "write" && calls[i].h == stdout_handle)
        return !is_progress_line(calls[i]);
    return true;
  }

  // The first n locations' records of the clean file.
  std::string records_of(std::size_t locations) const {
    std::size_t at = 0;
    for (std::size_t r = 0; r < 5 * locations; ++r)
      at = file.find(crlf, at) + crlf.size();
    return file.substr(0, at);
  }

  // The console output is connected once its connection and its buffer have been allocated.
  bool console_connected_at(std::size_t index) const {
    const std::size_t handle_taken = first_of("std_handle", create_index());
    const std::size_t buffer_given = first_of("allocate", first_of("allocate", handle_taken) + 1);
    return index > buffer_given && index < file_close_index() + 1;
  }

  // Whether the first record had already cut the file (or found nothing to cut) before the call.
  bool cut_done_before(std::size_t index) const {
    std::size_t last_cut = 0;
    for (std::size_t i = 0; i < calls.size(); ++i)
      if (calls[i].name == "file_size" || calls[i].name == "truncate_at_position") last_cut = i;
    return index > last_cut;
  }

  const session_setup& setup() const { return setup_; }

  int exit_code = -1;
  std::string console;
  std::string file;
  std::vector<traced_call> calls;
  std::vector<std::string> counted;  // the fault wrapper's numbering of the same calls
  handle stdout_handle = null_handle;
  std::string coords_path;
  handle coords_handle = null_handle;

 private:
  static bool is_progress_line(const traced_call& c) {
    return c.name == "write" && c.written.find("Writing coordinate set") != std::string::npos;
  }
  std::size_t first_of(const std::string& name, std::size_t from = 0) const {
    for (std::size_t i = from; i < calls.size(); ++i)
      if (calls[i].name == name) return i;
    return calls.size();
  }
  std::size_t last_before(std::size_t index, const std::string& name) const {
    for (std::size_t i = index; i-- > 0;)
      if (calls[i].name == name) return i;
    return calls.size();
  }
  std::size_t create_index() const {
    for (std::size_t i = 0; i < calls.size(); ++i)
      if (calls[i].name == "open_file" && calls[i].path == coords_path) return i;
    return calls.size();
  }
  // The calls that give out a handle (the standard streams', the create's) name none to
  // before_call: the handle they gave is the one the next call on a handle works on.
  void name_given_handles() {
    const auto gives_handle = [](const traced_call& c) {
      return c.name == "std_handle" || c.name == "open_file";
    };
    for (std::size_t i = 0; i < calls.size(); ++i) {
      if (!gives_handle(calls[i])) continue;
      for (std::size_t next = i + 1; next < calls.size() && !gives_handle(calls[next]); ++next)
        if (calls[next].h != null_handle) {
          calls[i].h = calls[next].h;
          break;
        }
    }
  }
  // The in-memory host keeps the size of each write to the console, in the order of the writes.
  void take_console_writes(const memory_platform& host) {
    std::size_t write = 0;
    std::size_t at = 0;
    for (traced_call& c : calls) {
      if (c.name != "write" || c.h != stdout_handle) continue;
      if (write == host.output_writes.size()) throw std::logic_error("a console write not kept");
      c.written = host.output.substr(at, host.output_writes[write]);
      at += host.output_writes[write++];
    }
    if (write != host.output_writes.size() || at != host.output.size())
      throw std::logic_error("console writes the trace did not see");
  }
  std::size_t file_close_index() const {
    for (std::size_t i = calls.size(); i-- > 0;)
      if (calls[i].name == "close" && calls[i].h == coords_handle) return i;
    return calls.size();
  }
  std::size_t last_progress_index() const {
    for (std::size_t i = calls.size(); i-- > 0;)
      if (is_progress_line(calls[i])) return i;
    return calls.size();
  }
  std::size_t pause_index() const { return first_of("std_handle", file_close_index()); }

  session_setup setup_;
};

std::string fallback_report(int error_number) {
  return "Cannot open error file \"COORD.ERR\", error # " + std::to_string(error_number) + "." +
         crlf;
}

std::string file_clause(named_unit subject) {
  switch (subject) {
    case named_unit::stdin_unit:
      return ", FILE=STDIN, UNIT=*";
    case named_unit::stdout_unit:
      return ", FILE=STDOUT, UNIT=*";
    case named_unit::coords_unit:
      return ", FILE=" + coords_name + ", UNIT=3";
    case named_unit::none:
      break;
  }
  return "";
}

// The first line of a worded report: the message, then the file clause (the record part, where
// the error has one, is not modelled here and is cut off before comparing).
std::string worded_first_line(int error_number, named_unit subject) {
  return "E" + std::to_string(error_number) + file_clause(subject);
}

class fault_sweep {
 public:
  explicit fault_sweep(const session_setup& setup) : clean_(setup) {}

  const clean_session& clean() const { return clean_; }

  // Runs the session with call number index + 1 failing as the row says (or, for a write,
  // writing short) and checks everything the row says about it.
  void check(std::size_t index, bool short_write, const expectation& e) {
    const outcome& want = short_write ? e.short_write.value() : e.failed;
    SCOPED_TRACE(std::string(clean_.setup().what) + ": call " + std::to_string(index + 1) + " (" +
                 clean_.calls[index].name + ")" + (short_write ? " written short" : " failing") +
                 " with failure " + std::to_string(static_cast<int>(e.fail_with)));

    in_process_run r;
    r.call_limit = 10'000;  // a clean session makes fewer than 200 calls
    clean_.prepare(r);
    fault_platform faults(r.host);
    faults.fail_with = e.fail_with;
    (short_write ? faults.short_at : faults.fail_at) = static_cast<long>(index + 1);
    r.run(&faults);

    EXPECT_EQ(r.exit_code(), want.exit_code);
    EXPECT_EQ(r.host.error_output, "");
    EXPECT_EQ(r.host.open_handles(), 0u) << "a file handle was left open";
    check_console(r, index, short_write, want);
    check_file(r, index, want);
  }

 private:
  void check_console(const in_process_run& r, std::size_t index, bool short_write,
                     const outcome& want) {
    if (want.error_number == 0) {
      EXPECT_EQ(r.console(), clean_.console_after_ignored_fault(index, short_write));
      return;
    }
    // The console up to the fault, the line end the report's closing gives a connected console,
    // then the one report and the pause.
    std::string before = clean_.console_before(index);
    const traced_call& c = clean_.calls[index];
    if (short_write && c.h == clean_.stdout_handle)
      before += c.written.substr(0, c.written.size() - 1);
    if (clean_.console_line_ended_at(index)) before += crlf;
    ASSERT_EQ(r.console().substr(0, before.size()), before);
    ASSERT_GE(r.console().size(), before.size() + pause_texts.size());
    const std::string report =
        r.console().substr(before.size(), r.console().size() - before.size() - pause_texts.size());
    EXPECT_EQ(r.console().substr(r.console().size() - pause_texts.size()), pause_texts);
    if (!clean_.setup().worded_reports) {
      EXPECT_EQ(report, fallback_report(want.error_number));
      return;
    }
    // Worded: "E<n>" and the file clause, then the statement's position on a second line.
    const std::string first = worded_first_line(want.error_number, want.subject);
    EXPECT_EQ(report.substr(0, first.size()), first) << report;
    const std::size_t line_end = report.find(crlf);
    ASSERT_NE(line_end, std::string::npos);
    const std::string rest_of_first = report.substr(first.size(), line_end - first.size());
    EXPECT_TRUE(rest_of_first == "." || rest_of_first.rfind(" RECORD=", 0) == 0) << report;
    EXPECT_EQ(report.substr(report.size() - 3), "." + crlf);
    EXPECT_EQ(report.find(crlf, line_end + 2), report.size() - 2) << "two lines: " << report;
  }

  void check_file(const in_process_run& r, std::size_t index, const outcome& want) {
    const bool old_survives = clean_.setup().old_file_survives;
    const std::optional<std::string> opened =
        old_survives ? std::optional<std::string>(old_file_contents) : std::string();
    std::optional<std::string> expected;
    std::string path = r.coords_path();
    switch (want.file) {
      case file_state::complete:
        expected = clean_.file;
        break;
      case file_state::as_before_run:
        if (old_survives) expected = old_file_contents;
        break;
      case file_state::as_opened:
        // A failed create-or-open leaves nothing where the delete worked.
        if (old_survives || clean_.kind_of(index) != fault_kind::create_open) expected = opened;
        break;
      case file_state::finished_locations:
        expected = clean_.cut_done_before(index) ? clean_.records_of(clean_.locations_before(index))
                                                 : opened.value();
        break;
      case file_state::empty:
        expected = "";
        break;
      case file_state::all_but_the_last_byte:
        expected = clean_.file.substr(0, clean_.file.size() - 1);
        break;
    }
    const auto it = r.host.files.find(path);
    const std::optional<std::string> actual =
        it == r.host.files.end() ? std::nullopt : std::optional<std::string>(it->second.data);
    EXPECT_EQ(actual, expected) << "file at " << path;
  }

  clean_session clean_;
};

const session_setup sessions[] = {
    {"fresh directory, whole input at once", false, SIZE_MAX, false},
    {"old file survives the delete, input in blocks of 16 bytes", true, 16, false},
    {"fresh directory, worded reports, input in blocks of 40 bytes", false, 40, true},
    {"old file survives the delete, worded reports", true, SIZE_MAX, true},
};

TEST(FaultInjection, EveryPlatformCallOfASevenLocationSessionFailsAsTheTableSays) {
  std::size_t fault_points = 0;
  constexpr auto kind_count = static_cast<std::size_t>(fault_kind::pause_terminal_check) + 1;
  std::vector<bool> kinds_met(kind_count, false);
  for (const session_setup& setup : sessions) {
    fault_sweep sweep(setup);
    const clean_session& clean = sweep.clean();
    ASSERT_EQ(clean.exit_code, 0) << setup.what;
    ASSERT_EQ(std::count(clean.file.begin(), clean.file.end(), '\n'), 35) << setup.what;
    // The trace and the fault wrapper number the same calls (the exit is not a fault point).
    ASSERT_EQ(clean.counted.size(), clean.calls.size() + 1) << setup.what;
    for (std::size_t i = 0; i < clean.calls.size(); ++i) {
      ASSERT_EQ(clean.counted[i], clean.calls[i].name);
      const fault_kind kind = clean.kind_of(i);
      kinds_met[static_cast<std::size_t>(kind)] = true;
      for (const expectation* e : expectations_for(kind)) {
        sweep.check(i, false, *e);
        ++fault_points;
        if (e->short_write) {
          sweep.check(i, true, *e);
          ++fault_points;
        }
      }
    }
  }
  for (std::size_t k = 0; k < kinds_met.size(); ++k)
    EXPECT_TRUE(kinds_met[k]) << "no call of kind " << k << " in any session";
  std::printf("fault points covered: %zu\n", fault_points);
  EXPECT_GT(fault_points, 300u);
}

}  // namespace

// The report's own write is not looked at: when it fails too, the console shows no report but
// the run still pauses and ends with status 4.
TEST(FaultInjection, AFailedWriteOfTheReportStillEndsWithStatus4) {
  const session_setup setup{"fresh directory", false, SIZE_MAX, false};
  const clean_session clean(setup);
  for (const char* call : {"read", "file_size", "close"}) {
    const auto first = std::find_if(clean.calls.begin(), clean.calls.end(),
                                    [&](const traced_call& c) { return c.name == call; });
    ASSERT_NE(first, clean.calls.end());
    const long failing = static_cast<long>(first - clean.calls.begin()) + 1;
    SCOPED_TRACE(std::string(call) + " failing");

    // First run: find the report's write, the last write before the three pause texts.
    in_process_run probe;
    clean.prepare(probe);
    fault_platform once(probe.host);
    once.fail_at = failing;
    ASSERT_EQ(probe.run(&once), 4);
    std::vector<long> writes;
    for (std::size_t i = 0; i < once.calls.size(); ++i)
      if (once.calls[i] == "write") writes.push_back(static_cast<long>(i) + 1);
    ASSERT_GE(writes.size(), 4u);
    const long report_write = writes[writes.size() - 4];
    const std::string report = fallback_report(124).substr(0, 20);  // "Cannot open error fi"
    ASSERT_NE(probe.console().find(report), std::string::npos);

    // Second run: the same fault, and the report's write fails as well.
    in_process_run r;
    clean.prepare(r);
    fault_platform report_fault(r.host);
    report_fault.fail_at = report_write - 1;  // numbered without the call the outer one fails
    fault_platform first_fault(static_cast<platform&>(report_fault));  // a wrapper, not a copy
    first_fault.fail_at = failing;
    EXPECT_EQ(r.run(&first_fault), 4);
    EXPECT_EQ(r.console().find(report), std::string::npos);
    EXPECT_EQ(r.console(), probe.console().substr(0, probe.console().find(report)) + pause_texts);
  }
}
