// host_contract.cpp — the cases every host must meet (host_contract.h).
#include "host_contract.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "textio/host/directory_listing.h"

namespace host_contract {

using textio::failure;
using textio::handle;
using textio::io_result;
using textio::open_mode;
using textio::open_result;

// The `other` case and any value not listed among the cases fall through to the final return, so
// each of them reads as "other".
std::string name_of(failure f) {
  switch (f) {
    case failure::none:
      return "none";
    case failure::file_not_found:
      return "file_not_found";
    case failure::path_not_found:
      return "path_not_found";
    case failure::access_denied:
      return "access_denied";
    case failure::sharing_violation:
      return "sharing_violation";
    case failure::write_protected:
      return "write_protected";
    case failure::file_exists:
      return "file_exists";
    case failure::no_more_search_handles:
      return "no_more_search_handles";
    case failure::disk_full:
      return "disk_full";
    case failure::broken_pipe:
      return "broken_pipe";
    case failure::no_memory:
      return "no_memory";
    case failure::lock_failed:
      return "lock_failed";
    case failure::other:
      break;
  }
  return "other";
}

namespace {

// A missing file reads "no file" and an empty one reads as two quote marks, so a deleted file and
// an emptied one give different words.
std::string shown(const std::optional<std::string>& file) {
  return file ? "\"" + *file + "\"" : "no file";
}

// The leaf goes through the scene's path, so a "/" in it becomes the host's separator before the
// open.
open_result open_in(scene& s, const std::string& leaf, open_mode mode) {
  return s.files().open_file(s.path(leaf).c_str(), mode);
}

// Opens the file, does what `then` says with it, closes it, and tells what happened and what the
// file holds afterwards.
template <typename Then>
std::string with_open(scene& s, const std::string& leaf, open_mode mode, Then then) {
  const open_result opened = open_in(s, leaf, mode);
  // When the open fails there is no handle, so `then` and close are skipped and the file's
  // contents are not reported.
  if (opened.error != failure::none) return "open: " + name_of(opened.error);
  std::string said = then(opened.h);
  const failure closed = s.files().close(opened.h);
  // A close that succeeds adds nothing, so the expected strings mention close only when it fails.
  if (closed != failure::none) said += ", close: " + name_of(closed);
  // The contents are looked at after the close, so what is reported is what the file holds once
  // the handle is gone.
  return said + ", then " + shown(s.contents(leaf));
}

std::string size_of(scene& s, handle h) {
  const io_result size = s.files().file_size(h);
  return size.error == failure::none ? "size " + std::to_string(size.count)
                                     : "size: " + name_of(size.error);
}

std::string read_of(scene& s, handle h, std::size_t n) {
  char buf[64] = {};
  // Reads at most 64 bytes, the buffer's size: asking for 16 asks the host for 16, while asking
  // for 100 would ask for 64.
  const io_result r = s.files().read(h, buf, n < sizeof buf ? n : sizeof buf);
  if (r.error != failure::none) return "read: " + name_of(r.error);
  // The string is built from r.count and not from the buffer, so zero bytes in the data are kept
  // and a read at the end of the file gives "read \"\"".
  return "read \"" + std::string(buf, static_cast<std::size_t>(r.count)) + "\"";
}

std::string write_of(scene& s, handle h, const std::string& bytes) {
  const io_result w = s.files().write(h, bytes.data(), bytes.size());
  if (w.error != failure::none) return "write: " + name_of(w.error);
  // Reports the count the host says it wrote, which the expected strings compare against the
  // length of the bytes given.
  return "wrote " + std::to_string(w.count);
}

// What the call answered and what the file holds after it (the call first).
std::string then_file(scene& s, failure answer, const std::string& leaf) {
  return name_of(answer) + ", then " + shown(s.contents(leaf));
}

// The directory's entries as "name kind", in name order, or the failure of the listing.
std::string listing_of(scene& s, const std::string& leaf, std::size_t room = 4096) {
  std::string out(room, '\0');
  const io_result listed = s.files().list_directory(s.path(leaf).c_str(), out.data(), out.size());
  if (listed.error != failure::none) return "list: " + name_of(listed.error);
  // A count above room is the size the whole listing needs, and nothing is walked then: the case
  // below with room 8 and two four-letter names expects "needs 12".
  if (static_cast<std::size_t>(listed.count) > room) return "needs " + std::to_string(listed.count);
  std::vector<std::string> entries;
  // Only the first count bytes are walked, so the zero padding after them is never read as
  // entries.
  textio::for_each_entry(std::string_view(out.data(), static_cast<std::size_t>(listed.count)),
                         [&](textio::directory_entry kind, std::string_view name) {
                           const char* said = kind == textio::directory_entry::directory
                                                  ? "directory"
                                              : kind == textio::directory_entry::file ? "file"
                                                                                      : "other";
                           entries.push_back(std::string(name) + " " + said);
                         });
  // Sorting makes the words the same whatever order the host lists its entries in; an empty
  // directory gives "".
  std::sort(entries.begin(), entries.end());
  std::string said;
  for (const std::string& e : entries)
    said += (said.empty() ? "" : ", ") + e;
  return said;
}

// Each case has its description, a run that arranges the scene, calls the host and puts the result
// into words, and the exact words expected.
const contract_case table[] = {
    {"a directory made, and its entries listed by kind",
     [](scene& s) {
       const failure made = s.files().make_directory(s.path("made").c_str());
       // The file is put into "made" only after the directory is made, and the inner directory is
       // made beside it, so the listing holds one entry of each kind.
       s.put("made/file.txt", "x");
       const failure inner = s.files().make_directory(s.path("made/inner").c_str());
       return name_of(made) + ", " + name_of(inner) + "; " + listing_of(s, "made");
     },
     "none, none; file.txt file, inner directory"},
    {"a directory made where one is already is no failure; where a file is, it is",
     [](scene& s) {
       s.put("plain_file", "x");
       const failure first = s.files().make_directory(s.path("twice").c_str());
       // The second make of the same name is expected to answer none, while the make over a plain
       // file is expected to answer file_exists.
       const failure again = s.files().make_directory(s.path("twice").c_str());
       const failure on_file = s.files().make_directory(s.path("plain_file").c_str());
       return name_of(first) + ", " + name_of(again) + ", " + name_of(on_file);
     },
     "none, none, file_exists"},
    {"a missing directory is not found for listing",
     [](scene& s) { return listing_of(s, "no_such_directory"); }, "list: file_not_found"},
    {"a listing larger than its room is counted whole",
     [](scene& s) {
       (void)s.files().make_directory(s.path("full").c_str());
       // The result of making "full" is ignored; the two empty files give the listing two entries
       // to count.
       s.put("full/aaaa", "");
       s.put("full/bbbb", "");
       // The same directory is listed twice, first with too little room and then with the default
       // 4096 bytes, so both the needed size and the entries show.
       return listing_of(s, "full", 8) + "; " + listing_of(s, "full");
     },
     "needs 12; aaaa file, bbbb file"},
    {"open for reading and writing creates a missing file",
     [](scene& s) {
       return with_open(s, "new", open_mode::read_write_always,
                        [&](handle h) { return size_of(s, h); });
     },
     "size 0, then \"\""},
    {"open for reading and writing keeps an existing file's bytes",
     [](scene& s) {
       s.put("old", "0123456789");
       return with_open(s, "old", open_mode::read_write_always, [&](handle h) {
         const std::string size = size_of(s, h);
         // The read after size_of still starts at 0, as the expected "0123" shows, so asking for
         // the size does not move the position.
         return size + ", " + read_of(s, h, 4);
       });
     },
     "size 10, read \"0123\", then \"0123456789\""},
    {"open of an existing file for reading shares it and reads it to its end",
     [](scene& s) {
       s.put("shared", "xy");
       return with_open(s, "shared", open_mode::read_existing, [&](handle h) {
         const std::string first = read_of(s, h, 16);
         // At the end of the file the second read gives a count of 0 and no failure, which shows
         // as an empty read.
         return first + ", " + read_of(s, h, 16) + " at the end";
       });
     },
     "read \"xy\", read \"\" at the end, then \"xy\""},
    {"open for reading only (a write-protected medium's retry) reads an existing file",
     [](scene& s) {
       s.put("protected", "xy");
       return with_open(s, "protected", open_mode::read_only_always,
                        [&](handle h) { return read_of(s, h, 16); });
     },
     "read \"xy\", then \"xy\""},
    {"a missing file is not found for reading",
     [](scene& s) { return name_of(open_in(s, "absent", open_mode::read_existing).error); },
     "file_not_found"},
    {"a position, a shorter rewrite and the cut there",
     [](scene& s) {
       s.put("cut", "0123456789");
       return with_open(s, "cut", open_mode::read_write_always, [&](handle h) {
         // Trace: the position goes to 4, "ab" overwrites bytes 4 and 5, the cut at position 6
         // drops "6789", and the size is 6.
         const failure seek = s.files().seek(h, 4);
         const std::string wrote = write_of(s, h, "ab");
         const failure cut = s.files().truncate_at_position(h);
         return "seek " + name_of(seek) + ", " + wrote + ", cut " + name_of(cut) + ", " +
                size_of(s, h);
       });
     },
     "seek none, wrote 2, cut none, size 6, then \"0123ab\""},
    {"a position past the end, and the write there fills the gap with zeros",
     [](scene& s) {
       return with_open(s, "gap", open_mode::read_write_always, [&](handle h) {
         // On a new, empty file the position goes to 3 and the one byte written lands at 3, so
         // bytes 0 to 2 are expected to be zeros and the size 4.
         const failure seek = s.files().seek(h, 3);
         const std::string wrote = write_of(s, h, "z");
         return "seek " + name_of(seek) + ", " + wrote + ", " + size_of(s, h);
       });
     },
     "seek none, wrote 1, size 4, then \"" + std::string(3, '\0') + "z\""},
    {"a file held elsewhere is refused, and kept",
     [](scene& s) {
       s.put("held", "someone else's");
       // If holding cannot be arranged the case answers with words that differ from the expected
       // ones.
       if (!s.hold_elsewhere("held")) return std::string("could not hold the file");
       const failure answer = open_in(s, "held", open_mode::read_write_always).error;
       // The other holder lets go before the contents are looked at, so the file can be read on
       // every host; the answer was taken while it was still held.
       s.let_go();
       return then_file(s, answer, "held");
     },
     "sharing_violation, then \"someone else's\""},
    {"a file held elsewhere is not deleted",
     [](scene& s) {
       s.put("held", "someone else's");
       if (!s.hold_elsewhere("held")) return std::string("could not hold the file");
       const failure answer = s.files().delete_file(s.path("held").c_str());
       s.let_go();
       return then_file(s, answer, "held");
     },
     "sharing_violation, then \"someone else's\""},
    {"a read-only file is refused for writing, and kept",
     [](scene& s) {
       s.put("kept", "kept");
       // The file is marked read-only after it is put, so the bytes exist before writing is
       // refused.
       s.make_read_only("kept");
       return then_file(s, open_in(s, "kept", open_mode::read_write_always).error, "kept");
     },
     "access_denied, then \"kept\""},
    {"a read-only file is not deleted",
     [](scene& s) {
       s.put("kept", "kept");
       s.make_read_only("kept");
       return then_file(s, s.files().delete_file(s.path("kept").c_str()), "kept");
     },
     "access_denied, then \"kept\""},
    {"delete removes a file",
     [](scene& s) {
       s.put("gone", "bytes");
       return then_file(s, s.files().delete_file(s.path("gone").c_str()), "gone");
     },
     "none, then no file"},
    {"delete of a missing file",
     [](scene& s) { return name_of(s.files().delete_file(s.path("absent").c_str())); },
     "file_not_found"},
    {"a missing directory on the way",
     [](scene& s) {
       // The scene makes sure no "missing" directory is there, so the open fails on the path and
       // not on the file.
       s.no_directory("missing");
       return then_file(s, open_in(s, "missing/coords.dat", open_mode::read_write_always).error,
                        "missing/coords.dat");
     },
     "path_not_found, then no file"},
    {"a file where a directory should be",
     [](scene& s) {
       s.put("plain", "a file");
       // "plain" is a file, so a name under it is path_not_found and the file itself keeps its
       // bytes.
       return then_file(s, open_in(s, "plain/coords.dat", open_mode::read_write_always).error,
                        "plain");
     },
     "path_not_found, then \"a file\""},
    // Every host says "no handle left" in words of its own (EMFILE, ENFILE,
    // ERROR_TOO_MANY_OPEN_FILES), and its table makes of them what the report's table asks.
    {"no handle left for the open",
     [](scene& s) {
       // Each host gives its own failure kind for this, so the case compares against that kind and
       // puts a match into words that are the same on every host.
       const std::optional<failure> expected = s.run_out_of_handles();
       if (!expected) return std::string("not arranged");
       const failure opened = open_in(s, "coords.dat", open_mode::read_write_always).error;
       // Handles are given back before the contents are looked at, so looking does not itself run
       // out of handles.
       s.let_go();
       const std::string answer = opened == *expected
                                      ? std::string("the host's failure for it")
                                      : name_of(opened) + " for " + name_of(*expected);
       return answer + ", then " + shown(s.contents("coords.dat"));
     },
     "the host's failure for it, then no file"},
};

}  // namespace

// The span covers the table, which lives for the whole program, so callers may keep it.
std::span<const contract_case> cases() {
  return table;
}

}  // namespace host_contract
