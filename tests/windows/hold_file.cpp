// hold_file.cpp — a second Windows process for the Wine suite: opens the named file, says "held"
// on standard output, and keeps the file open until its standard input ends. By default it asks
// for reading and writing without sharing; with "--reader" it asks only to read and shares
// everything, an open that only a holder without sharing refuses. When the open fails, its exit
// status is the system's error number.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstring>

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) return 2;
  const bool reader = argc == 3 && std::strcmp(argv[2], "--reader") == 0;
  const DWORD access = reader ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  const DWORD share = reader ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE : 0;
  const HANDLE file =
      CreateFileA(argv[1], access, share, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
  static const char held[] = "held\n";
  DWORD count = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), held, sizeof held - 1, &count, nullptr);
  char ignored[64];
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), ignored, sizeof ignored, &count, nullptr) &&
         count > 0) {
  }
  CloseHandle(file);
  return 0;
}
