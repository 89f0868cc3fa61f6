// forwarding_platform.h — a platform that passes every call on to another one; tests derive from
// it to watch or change a few calls of an in-memory host.
#pragma once

#include "textio/platform.h"

namespace textio::testing_support {

class forwarding_platform : public textio::platform {
 public:
  // Holds a reference to the inner platform and never owns it, so the inner one must outlive this
  // object and every platform derived from it.
  explicit forwarding_platform(textio::platform& inner) : inner_(inner) {}

  textio::handle std_handle(textio::std_stream s) override { return inner_.std_handle(s); }
  bool is_terminal(textio::handle h) override { return inner_.is_terminal(h); }
  bool is_character_device(textio::handle h) override { return inner_.is_character_device(h); }
  textio::io_result read(textio::handle h, void* buf, std::size_t n) override {
    return inner_.read(h, buf, n);
  }
  textio::io_result read_console(textio::handle h, void* buf, std::size_t n) override {
    return inner_.read_console(h, buf, n);
  }
  textio::io_result write(textio::handle h, const void* buf, std::size_t n) override {
    return inner_.write(h, buf, n);
  }
  int delete_file(const char* path) override { return inner_.delete_file(path); }
  textio::open_result open_file(const char* path, textio::open_mode mode) override {
    return inner_.open_file(path, mode);
  }
  int lock_exclusive(textio::handle h) override { return inner_.lock_exclusive(h); }
  int seek(textio::handle h, std::int64_t offset) override { return inner_.seek(h, offset); }
  int truncate_at_position(textio::handle h) override { return inner_.truncate_at_position(h); }
  textio::io_result file_size(textio::handle h) override { return inner_.file_size(h); }
  int close(textio::handle h) override { return inner_.close(h); }
  std::int64_t get_env(const char* name, char* buf, std::size_t cap) override {
    return inner_.get_env(name, buf, cap);
  }
  // Marked noreturn to match the base declaration, so the call to the inner platform must itself
  // never come back.
  [[noreturn]] void exit_process(int code) override {
    inner_.exit_process(code);
    __builtin_unreachable();  // the inner platform's exit never returns either
  }

 protected:
  // Lets a derived class reach the inner platform directly, so an override can call through to the
  // host without passing back through the forwarding methods above.
  textio::platform& inner() { return inner_; }

 private:
  textio::platform& inner_;
};

}  // namespace textio::testing_support
