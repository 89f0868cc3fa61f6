// host_files.h — what survey-check asks of the file system, made of the host's own calls: whole
// files read (up to a cap) and written, directories listed and made.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "textio/host/platform.h"

namespace survey_check {

struct read_outcome {
  std::string bytes;
  textio::failure error = textio::failure::none;
  bool too_large = false;  // the file holds more than the cap; bytes is empty
};

read_outcome read_whole_file(textio::platform& host, const std::string& path, std::size_t cap);

// Replaces the file's contents with bytes.
textio::failure write_whole_file(textio::platform& host, const std::string& path,
                                 const std::string& bytes);

struct listed_entry {
  textio::directory_entry kind;
  std::string name;
};

// The entries in name order, or the failure that stopped the listing.
struct listing_outcome {
  std::vector<listed_entry> entries;
  textio::failure error = textio::failure::none;
};

listing_outcome list_directory(textio::platform& host, const std::string& path);

// Makes the directory and any missing directory above it.
textio::failure make_directories(textio::platform& host, const std::string& path);

// The host's separator between a directory and a name in it.
std::string join(textio::platform& host, const std::string& directory, const std::string& name);

}  // namespace survey_check
