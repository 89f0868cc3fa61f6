// port_calls_test.cpp — the platforms made from port_calls.def: before_call sees each call's name,
// handle and path, a fault can be aimed at one call on one handle, and host_of_parts sends a read
// or write back to the part that gave out its handle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/platform_double.h"
#include "textio/host/host_of_parts.h"
#include "textio/host/posix/posix_host.h"

namespace textio {
namespace {

TEST(PortCalls, BeforeCallSeesTheHandleAndThePath) {
  memory_platform host;
  call_recorder recorder(host);
  const handle out = recorder.std_handle(std_stream::output);
  const open_result opened = recorder.open_file("/mem/a.dat", open_mode::read_write_always);
  ASSERT_EQ(opened.error, failure::none);
  (void)recorder.write(opened.h, "ab", 2);
  (void)recorder.write(out, "cd", 2);
  (void)recorder.close(opened.h);
  (void)recorder.delete_file("/mem/a.dat");
  const std::vector<seen_call> expected = {
      {"std_handle", null_handle, ""}, {"open_file", null_handle, "/mem/a.dat"},
      {"write", opened.h, ""},         {"write", out, ""},
      {"close", opened.h, ""},         {"delete_file", null_handle, "/mem/a.dat"}};
  EXPECT_EQ(recorder.seen, expected);
}

// The second write on the file fails; the console's writes between are not counted.
TEST(PortCalls, AFaultCanBeAimedAtOneCallOnOneHandle) {
  memory_platform host;
  fault_platform faults(host);
  const handle out = faults.std_handle(std_stream::output);
  const handle file = faults.open_file("/mem/b.dat", open_mode::read_write_always).h;
  faults.only_call = "write";
  faults.only_handle = file;
  faults.fail_at = static_cast<long>(faults.calls.size()) + 2;  // numbered on from the open
  faults.fail_with = failure::disk_full;
  EXPECT_EQ(faults.write(file, "1", 1).error, failure::none);
  EXPECT_EQ(faults.write(out, "x", 1).error, failure::none);
  EXPECT_EQ(faults.write(file, "2", 1).error, failure::disk_full);
  EXPECT_EQ(faults.write(out, "y", 1).error, failure::none);
  EXPECT_EQ(host.files["/mem/b.dat"].data, "1");
  EXPECT_EQ(host.output, "xy");
}

// A console and files that only say which of them served a read or write.
class marking_console : public console_port {
 public:
  std::string served;
  handle std_handle(std_stream) override { return handle(7); }
  bool is_console(handle) override { return false; }
  io_result read(handle, void*, std::size_t) override { return mark("console read"); }
  io_result read_console(handle, void*, std::size_t) override { return mark("console line"); }
  io_result write(handle, const void*, std::size_t) override { return mark("console write"); }

 private:
  io_result mark(const char* what) {
    served += std::string(what) + ";";
    return {0, failure::none};
  }
};

// The calls it does not mark go on to the rest, which must be built before it.
class marking_files : public forwarding_platform {
 public:
  marking_files(std::string& served, platform& rest)
      : forwarding_platform(rest), served_(&served) {}
  open_result open_file(const char*, open_mode) override { return {handle(7), failure::none}; }
  io_result read(handle, void*, std::size_t) override { return mark("file read"); }
  io_result write(handle, const void*, std::size_t) override { return mark("file write"); }

 private:
  io_result mark(const char* what) {
    *served_ += std::string(what) + ";";
    return {0, failure::none};
  }
  std::string* served_;
};

// Both parts give out the same handle value, so only the part the handle carries can tell them.
TEST(PortCalls, AReadOrWriteGoesToThePartThatGaveOutItsHandle) {
  marking_console console;
  memory_platform rest;
  marking_files files(console.served, rest);
  host_of_parts host(posix_process(), console, files);
  const handle standard = host.std_handle(std_stream::input);
  const handle file = host.open_file("any", open_mode::read_write_always).h;
  ASSERT_EQ(standard, file);
  char byte = 0;
  (void)host.read(standard, &byte, 1);
  (void)host.read(file, &byte, 1);
  (void)host.write(file, "x", 1);
  (void)host.write(standard, "x", 1);
  EXPECT_EQ(console.served, "console read;file read;file write;console write;");
}

}  // namespace
}  // namespace textio
