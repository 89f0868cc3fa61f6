// path_search_fuzz.cpp — libFuzzer target: arbitrary bytes as the value of PATH while the message
// file sits in a few directories. Oracle: the file is found exactly when a usable entry names
// one of those directories, as a plain reading of the search rules decides.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/platform_double.h"
#include "survey/identity.h"
#include "textio/report/message_file.h"
#include "textio/run/run_context.h"
#include "textio/run/statement_entry.h"

namespace {

const char* const directories[] = {"a", "bin/", "/usr/local/bin", "x;y"};

// The search rules, spelt out the slow way.
bool expected_found(const std::string& path) {
  if (path.size() >= textio::path_value_capacity) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = std::min(path.find(':', start), path.size());
    std::string entry = path.substr(start, end - start);
    if (!entry.empty() && entry.size() <= textio::longest_path_entry) {
      const std::string joined = entry + (entry.back() == '/' ? "" : "/") + "coord.err";
      for (const char* d : directories)
        if (joined == std::string(d) + (std::string(d).back() == '/' ? "" : "/") + "coord.err")
          return true;
    }
    if (end == path.size()) return false;
    start = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path(reinterpret_cast<const char*>(data), size);
  if (path.find('\0') != std::string::npos) return 0;  // no environment value holds a NUL
  textio::memory_platform host;
  host.environment["PATH"] = path;
  for (const char* d : directories) {
    const std::string dir(d);
    host.files[dir + (dir.back() == '/' ? "" : "/") + "coord.err"].data = "#coord 3.00";
  }
  textio::run_context run(host, survey::SETTINGS);
  textio::locate_error_text_file(run);
  // The files are only 11 bytes long: found means incompatible, not found means cannot_open.
  const bool found =
      textio::current_error_text_state(run) == textio::error_text_state::incompatible;
  if (found != expected_found(path)) {
    std::fprintf(stderr, "oracle failed: found=%d for PATH of %zu bytes\n", found, size);
    std::abort();
  }
  return 0;
}
