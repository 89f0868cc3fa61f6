// forwarding_platform.h — a platform that passes every call on to another one. Every wrapper
// (fault injection, call budgets, traces, tests that change a call or two, benchmarks) derives
// from it and overrides only what it changes; the list of calls is written out here once.
#pragma once

#include "textio/host/platform.h"

namespace textio {

class forwarding_platform : public platform {
 public:
  explicit forwarding_platform(platform& inner) : inner_(&inner) {}

  void begin_run() override;
  handle std_handle(std_stream s) override;
  bool is_console(handle h) override;
  bool is_character_device(handle h) override;
  io_result read(handle h, void* buf, std::size_t n) override;
  io_result read_console(handle h, void* buf, std::size_t n) override;
  io_result write(handle h, const void* buf, std::size_t n) override;
  failure delete_file(const char* path) override;
  open_result open_file(const char* path, open_mode mode) override;
  failure seek(handle h, std::int64_t offset) override;
  failure truncate_at_position(handle h) override;
  io_result file_size(handle h) override;
  failure close(handle h) override;
  std::int64_t get_env(const char* name, char* buf, std::size_t cap) override;
  void* allocate(std::size_t bytes) override;
  void release(void* block) override;
  bool host_path(const char* program_directory, const char* program_name, char* out,
                 std::size_t cap) override;
  char path_list_separator() override;
  bool join_path(const char* directory, std::size_t directory_length, const char* name, char* out,
                 std::size_t cap) override;
  [[noreturn]] void exit_process(int code) override;

 protected:
  // Every call passes here first, named as the method is. Returning a failure other than none
  // makes the call fail with it instead of being passed on: a failed query answers "no" (a null
  // handle, false, an unset variable, no memory), a failed close still closes, and the calls that
  // cannot fail (begin_run, release, path_list_separator, exit_process) are passed on anyway.
  virtual failure before_call(const char* /*call*/) { return failure::none; }

  platform& inner() { return *inner_; }

 private:
  platform* inner_;
};

}  // namespace textio
