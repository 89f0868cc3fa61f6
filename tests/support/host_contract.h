// host_contract.h — what the files part of every host must answer, as one table of cases:
// opening, holding, deleting, sizing, positioning and cutting files, the end of a file, and each
// refusal mapped to its failure kind. The tests' in-memory host, the POSIX host and the Win32 host
// (under Wine) each run the table through a scene of their own.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "textio/host/platform.h"

namespace host_contract {

// A private directory on one host, its files part (the contract is the files part of the port),
// and the means to arrange what a case meets there.
class scene {
 public:
  virtual ~scene() = default;
  virtual textio::file_port& files() = 0;
  // The host's name of an entry of the directory; a "/" in leaf stands for the host's separator.
  virtual std::string path(const std::string& leaf) = 0;
  virtual void put(const std::string& leaf, const std::string& data) = 0;
  // The file's bytes, or nothing when there is no such file.
  virtual std::optional<std::string> contents(const std::string& leaf) = 0;
  // Makes the file read-only, the way the host marks a file nobody may change.
  virtual void make_read_only(const std::string& leaf) = 0;
  // Someone else holds the file as a second run would (false when that could not be arranged).
  virtual bool hold_elsewhere(const std::string& leaf) = 0;
  // The other holder lets every file go (so that the file can be looked at on every host).
  virtual void let_go() = 0;
  // No directory of that name is there (a host without real directories is told so).
  virtual void no_directory(const std::string& leaf) = 0;
  // From now until let_go(), the system has no handle left to open a file with, as when the
  // process or the whole system has used them all. Gives the failure the host's table makes of
  // the system's word for that (EMFILE on POSIX is `no_more_search_handles`; Win32's
  // ERROR_TOO_MANY_OPEN_FILES is not error 113 and so is `other`), or nothing when it could not
  // be arranged.
  virtual std::optional<textio::failure> run_out_of_handles() = 0;
};

struct contract_case {
  const char* what;
  std::string (*run)(scene&);  // what the host answered, in words
  std::string expected;
};

std::span<const contract_case> cases();

// The failure kind's name, as the cases write it.
std::string name_of(textio::failure f);

}  // namespace host_contract
