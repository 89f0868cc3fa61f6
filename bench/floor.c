/* floor.c — the cheapest process that does the survey's visible work: it reads all of standard
 * input, writes the given number of bytes to standard output and the given number of bytes to
 * $TMPDIR/coords.dat. The whole-process benchmark runs it beside the real program. */
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
  static char buf[8192];
  static char path[4096];
  size_t console_bytes = argc > 1 ? (size_t)strtoul(argv[1], 0, 10) : 0;
  size_t file_bytes = argc > 2 ? (size_t)strtoul(argv[2], 0, 10) : 0;
  const char* dir = getenv("TMPDIR");
  int fd;
  while (read(0, buf, sizeof buf) > 0) {
  }
  memset(buf, ' ', sizeof buf);
  if (console_bytes > sizeof buf) console_bytes = sizeof buf;
  if (file_bytes > sizeof buf) file_bytes = sizeof buf;
  if (write(1, buf, console_bytes) < 0) return 4;
  strcpy(path, dir && *dir ? dir : "/tmp");
  strcat(path, "/coords.dat");
  fd = open(path, O_RDWR | O_CREAT | O_TRUNC, 0666);
  if (fd < 0 || write(fd, buf, file_bytes) < 0) return 4;
  close(fd);
  return 0;
}
