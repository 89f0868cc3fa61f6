/* hello.c — the smallest page the toolchain makes: one line printed, the yardstick the survey
   page's start is measured against. */
#include <stdio.h>

int main(void) {
  puts("Does this root have roots on both sides of it? (y/n)");
  return 0;
}
