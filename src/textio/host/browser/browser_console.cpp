// browser_console.cpp — the console of the browser host. The process and the files are the POSIX
// host's parts (over the in-memory file system, where "c:\temp\" is /tmp); the standard
// streams belong to the page: what the program writes goes to its terminal, a console line is
// awaited from the terminal's line editor (the run is suspended meanwhile), and answers the page
// gives as a whole are read as a redirected file is. The file system's own idea of a terminal is
// not asked: it calls standard input a terminal even when it is not one.
#include <emscripten.h>

#include <cstddef>
#include <cstdint>

#include "textio/host/browser/browser_host.h"
#include "textio/host/host_of_parts.h"
#include "textio/host/posix/posix_host.h"

// The page's side, in the page's script (surveyPage); 0 or nothing when there is no page.
EM_JS(int, page_takes_streams, (), { return Module["surveyPage"] ? 1 : 0; });
EM_JS(int, page_console, (int stream),
      { return Module["surveyPage"] && Module["surveyPage"].isConsole(stream) ? 1 : 0; });
EM_JS(void, page_write, (int stream, const void* bytes, int count),
      { Module["surveyPage"].write(stream, HEAPU8.slice(bytes, bytes + count)); });
// The answers given as a whole, as a redirected file: up to count bytes, 0 at their end.
EM_JS(int, page_read, (void* bytes, int count), {
  const got = Module["surveyPage"].read(count);
  HEAPU8.set(got, bytes);
  return got.length;
});
// One line from the terminal, as the console delivers it; 0 bytes at the end of the input.
EM_ASYNC_JS(int, page_read_line, (void* bytes, int count), {
  const got = await Module["surveyPage"].readLine(count);
  HEAPU8.set(got, bytes);
  return got.length;
});

namespace textio {

namespace {

int clamp_count(std::size_t n) {
  constexpr std::size_t largest = 1 << 30;
  return static_cast<int>(n < largest ? n : largest);
}

class browser_console_part final : public console_port {
 public:
  // The standard streams are the process's own descriptors, taken once as the POSIX console takes
  // them.
  handle std_handle(std_stream s) override { return posix_console().std_handle(s); }

  bool is_console(handle h) override {
    const int stream = standard_stream(h);
    return stream >= 0 && page_console(stream) == 1;
  }

  io_result read(handle h, void* buf, std::size_t n) override {
    if (!page_has(h)) return posix_console().read(h, buf, n);
    return {page_read(buf, clamp_count(n)), failure::none};
  }

  io_result read_console(handle h, void* buf, std::size_t n) override {
    if (!page_has(h)) return posix_console().read_console(h, buf, n);
    if (n < 2) return {0, failure::other};  // no room for a line end
    return {page_read_line(buf, clamp_count(n)), failure::none};
  }

  io_result write(handle h, const void* buf, std::size_t n) override {
    if (!page_has(h)) return posix_console().write(h, buf, n);
    page_write(standard_stream(h), buf, clamp_count(n));
    return {static_cast<std::int64_t>(clamp_count(n)), failure::none};
  }

 private:
  // 0, 1 or 2 for a standard stream, -1 for any other handle.
  int standard_stream(handle h) {
    if (h.is_null()) return -1;
    for (const std_stream s : {std_stream::input, std_stream::output, std_stream::error})
      if (std_handle(s) == h) return static_cast<int>(s);
    return -1;
  }

  bool page_has(handle h) { return standard_stream(h) >= 0 && page_takes_streams() == 1; }
};

}  // namespace

console_port& browser_console() {
  return built_once<browser_console_part>();
}

namespace {

struct browser_platform_parts {
  host_of_parts parts{posix_process(), browser_console(), posix_files()};
};

}  // namespace

platform& browser_platform() {
  return built_once<browser_platform_parts>().parts;
}

}  // namespace textio
