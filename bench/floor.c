/* floor.c — the cheapest process that does the survey's visible work: it reads all of standard
 * input, makes the same writes to standard output (one per size given after the first argument)
 * and writes the number of bytes given first to $TMPDIR/coords.dat. The whole-process benchmark
 * runs it beside the real program. */
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
  static char buf[8192];
  static char path[4096];
  size_t file_bytes = argc > 1 ? (size_t)strtoul(argv[1], 0, 10) : 0;
  const char* dir = getenv("TMPDIR");
  int fd;
  int i;
  while (read(0, buf, sizeof buf) > 0) {
  }
  memset(buf, ' ', sizeof buf);
  for (i = 2; i < argc; ++i) {
    size_t console_bytes = (size_t)strtoul(argv[i], 0, 10);
    if (console_bytes > sizeof buf) console_bytes = sizeof buf;
    if (write(1, buf, console_bytes) < 0) return 4;
  }
  if (file_bytes > sizeof buf) file_bytes = sizeof buf;
  strcpy(path, dir && *dir ? dir : "/tmp");
  strcat(path, "/coords.dat");
  fd = open(path, O_RDWR | O_CREAT | O_TRUNC, 0666);
  if (fd < 0 || write(fd, buf, file_bytes) < 0) return 4;
  close(fd);
  return 0;
}
