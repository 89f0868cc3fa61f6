// host_of_parts.h — a platform made of a process, a console and files, each from wherever the
// host takes it: the POSIX host is three POSIX parts, and a host with a console of its own pairs
// that console with the POSIX process and files.
#pragma once

#include <new>

#include "textio/host/platform.h"

namespace textio {

// Each call goes to the part port_calls.def names; a read or write to the part its handle came
// from, which the handles the console gives out carry.
#define TEXTIO_SERVE_process(ret, name, arguments, h) ret process_->name arguments;
#define TEXTIO_SERVE_console(ret, name, arguments, h) ret from_console(console_->name arguments);
#define TEXTIO_SERVE_files(ret, name, arguments, h) ret files_->name arguments;
#define TEXTIO_SERVE_stream(ret, name, arguments, h) \
  ret(h).part() == port_part::console ? console_->name arguments : files_->name arguments;

class host_of_parts final : public platform {
 public:
  host_of_parts(process_port& process, console_port& console, file_port& files)
      : process_(&process), console_(&console), files_(&files) {}

#define PORT_CALL(part, returns, result, name, parameters, arguments, call_handle, ...) \
  TEXTIO_ATTRIBUTES_##returns result name parameters override {                         \
    TEXTIO_SERVE_##part(TEXTIO_RETURN_##returns, name, arguments, call_handle)          \
        TEXTIO_AFTER_##returns                                                          \
  }
#include "textio/host/port_calls.def"
#undef PORT_CALL

 private:
  template <class R>
  static R from_console(R answer) {
    return answer;
  }
  static handle from_console(handle h) {
    return handle(h.value(), port_part::console);
  }

  process_port* process_;
  console_port* console_;
  file_port* files_;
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
