// hold_file.cpp — a second Windows process for the Wine suite: opens the named file without
// sharing, says "held" on standard output, and keeps the file open until its standard input ends.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const HANDLE file = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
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
