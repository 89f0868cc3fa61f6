// host_files.cpp — whole files and directories through the host's port.
#include "check/host_files.h"

#include <algorithm>

#include "textio/host/directory_listing.h"

namespace survey_check {

using textio::failure;
using textio::handle;

namespace {

// Reads until the end or until more than cap bytes have come: a file that grows while it is read
// is judged by what was there.
read_outcome read_open_file(textio::platform& host, handle h, std::size_t cap) {
  read_outcome out;
  const textio::io_result size = host.file_size(h);
  // A size known to exceed the cap fails without reading. If file_size fails, the cap is enforced
  // while reading instead, and a file of exactly cap bytes is accepted.
  if (size.error == failure::none && static_cast<std::uint64_t>(size.count) > cap) {
    out.too_large = true;
    return out;
  }
  char block[16384];
  for (;;) {
    const textio::io_result got = host.read(h, block, sizeof block);
    if (got.error != failure::none) {
      out.error = got.error;
      // A failed read discards what had come, so callers never see a partial file.
      out.bytes.clear();
      return out;
    }
    // A zero-byte read marks the end.
    if (got.count == 0) return out;
    out.bytes.append(block, static_cast<std::size_t>(got.count));
    if (out.bytes.size() > cap) {
      out.bytes.clear();
      out.too_large = true;
      return out;
    }
  }
}

}  // namespace

read_outcome read_whole_file(textio::platform& host, const std::string& path, std::size_t cap) {
  const textio::open_result opened = host.open_file(path.c_str(), textio::open_mode::read_existing);
  // An open failure gives empty bytes with the error, not too_large.
  if (opened.error != failure::none) return {{}, opened.error, false};
  read_outcome out = read_open_file(host, opened.h, cap);
  (void)host.close(opened.h);
  return out;
}

failure write_whole_file(textio::platform& host, const std::string& path,
                         const std::string& bytes) {
  const textio::open_result opened =
      host.open_file(path.c_str(), textio::open_mode::read_write_always);
  if (opened.error != failure::none) return opened.error;
  // The truncation before writing keeps a shorter new content from leaving old bytes past its end.
  failure outcome = host.truncate_at_position(opened.h);
  std::size_t done = 0;
  while (outcome == failure::none && done < bytes.size()) {
    const textio::io_result put = host.write(opened.h, bytes.data() + done, bytes.size() - done);
    if (put.error != failure::none)
      outcome = put.error;
    else if (put.count <= 0)
      outcome = failure::other;
    else
      done += static_cast<std::size_t>(put.count);
  }
  const failure closed = host.close(opened.h);
  // The file is always closed. A write failure outranks a close failure.
  return outcome != failure::none ? outcome : closed;
}

listing_outcome list_directory(textio::platform& host, const std::string& path) {
  std::string room(4096, '\0');
  for (;;) {
    const textio::io_result listed = host.list_directory(path.c_str(), room.data(), room.size());
    if (listed.error != failure::none) return {{}, listed.error};
    const auto needed = static_cast<std::size_t>(listed.count);
    // The host reports the size it needs in count. The buffer is regrown to exactly that and the
    // listing retried, in a loop, since the directory may grow between calls.
    if (needed <= room.size()) {
      room.resize(needed);
      break;
    }
    room.assign(needed, '\0');
  }
  listing_outcome out;
  textio::for_each_entry(room, [&](textio::directory_entry kind, std::string_view name) {
    out.entries.push_back({kind, std::string(name)});
  });
  // The entries are sorted in byte order, which is the name order from_folder passes on to take.
  std::sort(out.entries.begin(), out.entries.end(),
            [](const listed_entry& a, const listed_entry& b) { return a.name < b.name; });
  return out;
}

std::string join(textio::platform& host, const std::string& directory, const std::string& name) {
  // Room for both strings, one separator and a terminator. When the host refuses, a plain "/" join
  // is used, and the result is cut at the first NUL.
  std::string room(directory.size() + name.size() + 2, '\0');
  if (!host.join_path(directory.data(), directory.size(), name.c_str(), room.data(), room.size()))
    return directory + "/" + name;
  room.resize(room.find('\0'));
  return room;
}

failure make_directories(textio::platform& host, const std::string& path) {
  const failure made = host.make_directory(path.c_str());
  // Only a not-found failure is worth climbing for. For "out/a/b" with only "out" present,
  // "out/a/b" fails, "out/a" is made, then "out/a/b" is retried.
  if (made != failure::path_not_found && made != failure::file_not_found) return made;
  const std::size_t cut = path.find_last_of("/\\");
  // Climbing stops at a path with no separator or at the root.
  if (cut == std::string::npos || cut == 0) return made;
  const failure above = make_directories(host, path.substr(0, cut));
  if (above != failure::none) return above;
  return host.make_directory(path.c_str());
}

}  // namespace survey_check
