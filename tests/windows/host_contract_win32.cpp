// host_contract_win32.cpp — the Win32 host held to the host contract
// (tests/support/host_contract.h): runs every case in a folder of its own under the folder named on
// the command line, prints one line per case and exits with the number of cases the host failed.
// The Wine suite runs it.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "support/host_contract.h"

namespace {

// The slot of this program's import table through which it calls function of dll (the host's
// code is linked into the program, so its calls go through these slots too); null when none.
FARPROC* import_slot(const char* dll, const char* function) {
  auto* const base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
  const auto* const dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* const nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return nullptr;
  for (auto* module = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       module->Name != 0; ++module) {
    if (_stricmp(reinterpret_cast<const char*>(base + module->Name), dll) != 0) continue;
    if (module->OriginalFirstThunk == 0) return nullptr;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* named =
          reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(named->Name), function) == 0)
        return reinterpret_cast<FARPROC*>(&slots->u1.Function);
    }
  }
  return nullptr;
}

bool replace_slot(FARPROC* slot, FARPROC with) {
  DWORD protection = 0;
  if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection)) return false;
  *slot = with;
  VirtualProtect(slot, sizeof *slot, protection, &protection);
  return true;
}

// The system error an open refused through the import below answers with: by default what the
// system answers when the process has no handle left.
DWORD refusal_error = ERROR_TOO_MANY_OPEN_FILES;

HANDLE WINAPI refused_open(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) {
  SetLastError(refusal_error);
  return INVALID_HANDLE_VALUE;
}

// A case's folder; a second holder is a second open of this process without sharing, which the
// host's own open meets as it meets another program's.
class win32_scene : public host_contract::scene {
 public:
  explicit win32_scene(std::string dir) : dir_(std::move(dir)) {
    CreateDirectoryA(dir_.c_str(), nullptr);
  }
  ~win32_scene() override { let_go(); }
  textio::file_port& files() override { return textio::host_platform(); }
  std::string path(const std::string& leaf) override {
    std::string name = dir_ + "\\" + leaf;
    for (char& c : name)
      if (c == '/') c = '\\';
    return name;
  }
  void put(const std::string& leaf, const std::string& data) override {
    const HANDLE h = CreateFileA(path(leaf).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    DWORD put = 0;
    WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &put, nullptr);
    CloseHandle(h);
  }
  std::optional<std::string> contents(const std::string& leaf) override {
    const HANDLE h = CreateFileA(path(leaf).c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string all;
    char block[256];
    DWORD got = 0;
    while (ReadFile(h, block, sizeof block, &got, nullptr) && got > 0)
      all.append(block, got);
    CloseHandle(h);
    return all;
  }
  void make_read_only(const std::string& leaf) override {
    SetFileAttributesA(path(leaf).c_str(), FILE_ATTRIBUTE_READONLY);
  }
  bool hold_elsewhere(const std::string& leaf) override {
    const HANDLE h = CreateFileA(path(leaf).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    held_.push_back(h);
    return true;
  }
  void let_go() override {
    for (const HANDLE h : held_)
      CloseHandle(h);
    held_.clear();
    if (create_file_ != nullptr)
      replace_slot(import_slot("kernel32.dll", "CreateFileA"), create_file_);
    create_file_ = nullptr;
  }
  void no_directory(const std::string&) override {}  // nothing is made in the folder unasked
  // Windows has no limit to lower, and using up its handles would take millions: the open
  // itself is answered as the system answers it then, through this program's import of
  // CreateFileA, which the host calls. ERROR_TOO_MANY_OPEN_FILES is not 113, the one system
  // error the report's table gives 0x008D for.
  std::optional<textio::failure> run_out_of_handles() override {
    refusal_error = ERROR_TOO_MANY_OPEN_FILES;
    if (!refuse_opens()) return std::nullopt;
    return textio::failure::other;
  }
  // Until let_go(), every open the host makes is refused with the system error refusal_error.
  bool refuse_opens() {
    FARPROC* const slot = import_slot("kernel32.dll", "CreateFileA");
    if (slot == nullptr) return false;
    const FARPROC original = *slot;
    // (Through void (*)(), the one function pointer type any other converts to unremarked.)
    if (!replace_slot(slot, reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&refused_open))))
      return false;
    create_file_ = original;
    return true;
  }

 private:
  std::string dir_;
  std::vector<HANDLE> held_;
  FARPROC create_file_ = nullptr;  // the import replaced, while it is
};

// Control bytes shown as \xHH, so that a line says what the host wrote.
std::string printable(const std::string& text) {
  std::string shown;
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x20) {
      shown += c;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(c));
      shown += escape;
    }
  }
  return shown;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: host_contract FOLDER\n");
    return 100;
  }
  int failures = 0;
  int number = 0;
  for (const host_contract::contract_case& c : host_contract::cases()) {
    win32_scene scene(std::string(argv[1]) + "\\case-" + std::to_string(++number));
    const std::string got = c.run(scene);
    if (got == c.expected) {
      std::printf("ok: %s\n", c.what);
    } else {
      ++failures;
      std::printf("FAIL: %s: got %s, expected %s\n", c.what, printable(got).c_str(),
                  printable(c.expected).c_str());
    }
  }
  // This host's own table: the two system errors that speak of handles, and where each leads.
  struct system_error_case {
    DWORD code;
    textio::failure expected;
  };
  const system_error_case system_errors[] = {
      {ERROR_TOO_MANY_OPEN_FILES, textio::failure::other},
      {ERROR_NO_MORE_SEARCH_HANDLES, textio::failure::no_more_search_handles},
      {ERROR_SHARING_VIOLATION, textio::failure::sharing_violation},
  };
  for (const system_error_case& e : system_errors) {
    win32_scene scene(std::string(argv[1]) + "\\case-" + std::to_string(++number));
    refusal_error = e.code;
    const bool refused = scene.refuse_opens();
    const textio::failure got = refused ? scene.files()
                                              .open_file(scene.path("coords.dat").c_str(),
                                                         textio::open_mode::read_write_always)
                                              .error
                                        : textio::failure::none;
    scene.let_go();
    const std::string what =
        "system error " + std::to_string(e.code) + " is " + host_contract::name_of(e.expected);
    if (refused && got == e.expected) {
      std::printf("ok: %s\n", what.c_str());
    } else {
      ++failures;
      std::printf("FAIL: %s: got %s\n", what.c_str(),
                  refused ? host_contract::name_of(got).c_str() : "no refusal arranged");
    }
  }
  return failures;
}
