// forwarding_platform.cpp — passing each call on, or failing it as before_call says.
#include "textio/host/forwarding_platform.h"

namespace textio {

void forwarding_platform::begin_run() {
  (void)before_call("begin_run");
  inner_->begin_run();
}

handle forwarding_platform::std_handle(std_stream s) {
  return before_call("std_handle") != failure::none ? null_handle : inner_->std_handle(s);
}

bool forwarding_platform::is_console(handle h) {
  return before_call("is_console") == failure::none && inner_->is_console(h);
}

bool forwarding_platform::is_character_device(handle h) {
  return before_call("is_character_device") == failure::none && inner_->is_character_device(h);
}

io_result forwarding_platform::read(handle h, void* buf, std::size_t n) {
  const failure f = before_call("read");
  return f != failure::none ? io_result{0, f} : inner_->read(h, buf, n);
}

io_result forwarding_platform::read_console(handle h, void* buf, std::size_t n) {
  const failure f = before_call("read_console");
  return f != failure::none ? io_result{0, f} : inner_->read_console(h, buf, n);
}

io_result forwarding_platform::write(handle h, const void* buf, std::size_t n) {
  const failure f = before_call("write");
  return f != failure::none ? io_result{0, f} : inner_->write(h, buf, n);
}

failure forwarding_platform::delete_file(const char* path) {
  const failure f = before_call("delete_file");
  return f != failure::none ? f : inner_->delete_file(path);
}

open_result forwarding_platform::open_file(const char* path, open_mode mode) {
  const failure f = before_call("open_file");
  return f != failure::none ? open_result{null_handle, f} : inner_->open_file(path, mode);
}

failure forwarding_platform::seek(handle h, std::int64_t offset) {
  const failure f = before_call("seek");
  return f != failure::none ? f : inner_->seek(h, offset);
}

failure forwarding_platform::truncate_at_position(handle h) {
  const failure f = before_call("truncate_at_position");
  return f != failure::none ? f : inner_->truncate_at_position(h);
}

io_result forwarding_platform::file_size(handle h) {
  const failure f = before_call("file_size");
  return f != failure::none ? io_result{0, f} : inner_->file_size(h);
}

// The handle is gone either way, as after a failed close on a host.
failure forwarding_platform::close(handle h) {
  const failure f = before_call("close");
  const failure closed = inner_->close(h);
  return f != failure::none ? f : closed;
}

std::int64_t forwarding_platform::get_env(const char* name, char* buf, std::size_t cap) {
  return before_call("get_env") != failure::none ? -1 : inner_->get_env(name, buf, cap);
}

void* forwarding_platform::allocate(std::size_t bytes) {
  return before_call("allocate") != failure::none ? nullptr : inner_->allocate(bytes);
}

void forwarding_platform::release(void* block) {
  (void)before_call("release");
  inner_->release(block);
}

bool forwarding_platform::host_path(const char* program_directory, const char* program_name,
                                    char* out, std::size_t cap) {
  return before_call("host_path") == failure::none &&
         inner_->host_path(program_directory, program_name, out, cap);
}

char forwarding_platform::path_list_separator() {
  (void)before_call("path_list_separator");
  return inner_->path_list_separator();
}

bool forwarding_platform::join_path(const char* directory, std::size_t directory_length,
                                    const char* name, char* out, std::size_t cap) {
  return before_call("join_path") == failure::none &&
         inner_->join_path(directory, directory_length, name, out, cap);
}

void forwarding_platform::exit_process(int code) {
  (void)before_call("exit_process");
  inner_->exit_process(code);
  __builtin_unreachable();  // the inner platform's exit never returns either
}

}  // namespace textio
