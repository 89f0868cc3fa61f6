// private_dir.h — a directory of the test's own, removed with everything in it when the object
// goes (directories a test left read-only are made writable first). POSIX hosts only.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace host_fixtures {

class private_dir {
 public:
  // Under TMPDIR (a test run's own, when it sets one), else /tmp; or under `parent` when given,
  // such as "/tmp" for a directory every user can pass through.
  explicit private_dir(const std::string& parent = "") {
    std::string templ = (parent.empty() ? temp_root() : parent) + "/survey-test-XXXXXX";
    std::vector<char> name(templ.begin(), templ.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed in " + templ);
    path_ = name.data();
  }
  ~private_dir() {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      if (it->is_directory(ec) && !it->is_symlink(ec)) chmod(it->path().c_str(), 0700);
    chmod(path_.c_str(), 0700);
    std::filesystem::remove_all(path_, ec);
  }
  private_dir(const private_dir&) = delete;
  private_dir& operator=(const private_dir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  static std::string temp_root() {
    const char* tmpdir = std::getenv("TMPDIR");
    return tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
  }
  std::string path_;
};

}  // namespace host_fixtures
