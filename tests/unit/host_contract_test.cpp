// host_contract_test.cpp — the tests' in-memory host and the POSIX host meet the same contract
// (tests/support/host_contract.h); the Wine suite holds the Win32 host to it.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

#include "support/host_contract.h"
#include "support/platform_double.h"
#include "support/private_dir.h"

namespace host_contract {
namespace {

// The in-memory host: files in a map, held and read-only by flag, directories only as told.
class memory_scene : public scene {
 public:
  textio::file_port& files() override { return host_; }
  std::string path(const std::string& leaf) override { return "/mem/contract/" + leaf; }
  void put(const std::string& leaf, const std::string& data) override {
    host_.files[path(leaf)].data = data;
  }
  std::optional<std::string> contents(const std::string& leaf) override {
    const auto it = host_.files.find(path(leaf));
    if (it == host_.files.end()) return std::nullopt;
    return it->second.data;
  }
  void make_read_only(const std::string& leaf) override {
    host_.files[path(leaf)].read_only = true;
  }
  bool hold_elsewhere(const std::string& leaf) override {
    host_.files[path(leaf)].locked_elsewhere = true;
    return true;
  }
  void let_go() override {
    for (auto& [name, file] : host_.files)
      file.locked_elsewhere = false;
    host_.missing_directories.erase(path(""));
  }
  void no_directory(const std::string& leaf) override {
    host_.missing_directories[path(leaf) + "/"] = textio::failure::path_not_found;
  }
  std::optional<textio::failure> run_out_of_handles() override {
    host_.missing_directories[path("")] = textio::failure::no_more_search_handles;
    return textio::failure::no_more_search_handles;
  }

 private:
  textio::memory_platform host_;
};

// The POSIX host in a private directory; another holder is a second open file of this process
// with its lock taken, which the host's lock meets as it meets another run's.
class posix_scene : public scene {
 public:
  ~posix_scene() override { let_go(); }
  textio::file_port& files() override { return textio::host_platform(); }
  std::string path(const std::string& leaf) override { return dir_.file(leaf); }
  void put(const std::string& leaf, const std::string& data) override {
    std::ofstream(path(leaf), std::ios::binary) << data;
  }
  std::optional<std::string> contents(const std::string& leaf) override {
    std::ifstream in(path(leaf), std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }
  void make_read_only(const std::string& leaf) override { chmod(path(leaf).c_str(), 0444); }
  bool hold_elsewhere(const std::string& leaf) override {
    const int fd = open(path(leaf).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    held_.push_back(fd);
    return flock(fd, LOCK_EX | LOCK_NB) == 0;
  }
  void let_go() override {
    for (const int fd : held_)
      close(fd);
    held_.clear();
    if (limited_) setrlimit(RLIMIT_NOFILE, &entry_limit_);
    limited_ = false;
  }
  void no_directory(const std::string&) override {}  // nothing is made in the directory unasked
  // The soft limit on descriptors lowered to the lowest free one: every descriptor the process
  // may have is taken. (The sanitizer build checks the first call on each part with a descriptor
  // of its own, so the files part is called once before.)
  std::optional<textio::failure> run_out_of_handles() override {
    (void)files().path_list_separator();
    if (getrlimit(RLIMIT_NOFILE, &entry_limit_) != 0) return std::nullopt;
    const int lowest_free = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (lowest_free < 0) return std::nullopt;
    close(lowest_free);
    const rlimit none_left{static_cast<rlim_t>(lowest_free), entry_limit_.rlim_max};
    limited_ = setrlimit(RLIMIT_NOFILE, &none_left) == 0;
    if (!limited_) return std::nullopt;
    return textio::failure::no_more_search_handles;  // EMFILE
  }

 private:
  host_fixtures::private_dir dir_;
  std::vector<int> held_;
  rlimit entry_limit_{};
  bool limited_ = false;
};

struct host_kind {
  const char* name;
  std::function<std::unique_ptr<scene>()> make;
};

const host_kind hosts[] = {
    {"in-memory host", [] { return std::make_unique<memory_scene>(); }},
    {"POSIX host", [] { return std::make_unique<posix_scene>(); }},
};

TEST(HostContract, EveryHostOfTheBuildAnswersEveryCaseAlike) {
  for (const host_kind& kind : hosts) {
    SCOPED_TRACE(kind.name);
    for (const contract_case& c : cases()) {
      SCOPED_TRACE(c.what);
      const std::unique_ptr<scene> s = kind.make();
      EXPECT_EQ(c.run(*s), c.expected);
    }
  }
}

}  // namespace
}  // namespace host_contract
