// host_of_parts.h — a platform made of a process, a console and files, each from wherever the
// host takes it: the POSIX host is three POSIX parts, and a host with a console of its own pairs
// that console with the POSIX process and files.
#pragma once

#include <new>

#include "textio/host/platform.h"

namespace textio {

class host_of_parts final : public platform {
 public:
  host_of_parts(process_port& process, console_port& console, file_port& files)
      : process_(&process), console_(&console), files_(&files) {}

  void begin_run() override { process_->begin_run(); }
  std::int64_t get_env(const char* name, char* buf, std::size_t cap) override {
    return process_->get_env(name, buf, cap);
  }
  void* allocate(std::size_t bytes) override { return process_->allocate(bytes); }
  void release(void* block) override { process_->release(block); }
  [[noreturn]] void exit_process(int code) override {
    process_->exit_process(code);
    __builtin_unreachable();  // the part's exit never returns either
  }

  handle std_handle(std_stream s) override;
  bool is_console(handle h) override { return console_->is_console(h); }
  io_result read_console(handle h, void* buf, std::size_t n) override {
    return console_->read_console(h, buf, n);
  }

  // A standard stream is the console's; every other handle is a file's.
  io_result read(handle h, void* buf, std::size_t n) override {
    return is_standard(h) ? console_->read(h, buf, n) : files_->read(h, buf, n);
  }
  io_result write(handle h, const void* buf, std::size_t n) override {
    return is_standard(h) ? console_->write(h, buf, n) : files_->write(h, buf, n);
  }

  failure delete_file(const char* path) override { return files_->delete_file(path); }
  open_result open_file(const char* path, open_mode mode) override {
    return files_->open_file(path, mode);
  }
  bool is_character_device(handle h) override { return files_->is_character_device(h); }
  failure seek(handle h, std::int64_t offset) override { return files_->seek(h, offset); }
  failure truncate_at_position(handle h) override { return files_->truncate_at_position(h); }
  io_result file_size(handle h) override { return files_->file_size(h); }
  failure close(handle h) override { return files_->close(h); }
  bool host_path(const char* program_directory, const char* program_name, char* out,
                 std::size_t cap) override {
    return files_->host_path(program_directory, program_name, out, cap);
  }
  char path_list_separator() override { return files_->path_list_separator(); }
  bool join_path(const char* directory, std::size_t directory_length, const char* name, char* out,
                 std::size_t cap) override {
    return files_->join_path(directory, directory_length, name, out, cap);
  }

 private:
  static constexpr std::size_t stream_count = 3;

  bool is_standard(handle h) const;

  process_port* process_;
  console_port* console_;
  file_port* files_;
  // The standard handles the console has given out; only those reach it.
  handle given_[stream_count] = {null_handle, null_handle, null_handle};
};

// A part of the host, built in static room on first use and never destroyed: the process ends
// through its exit call. Checked by hand (the process has one thread): a guarded static would bring
// in the exception machinery.
template <class T>
T& built_once() {
  alignas(T) static unsigned char room[sizeof(T)];
  static T* built = nullptr;
  if (built == nullptr) built = new (room) T;
  return *built;
}

}  // namespace textio
