// ascii.h — the small text routines every layer shares: the ASCII lower case and the decimal
// digits of an integer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace textio {

// Only A to Z change; every other byte stays as it is, whatever the locale.
constexpr char lower_ascii(char ch) {
  return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}

// Room for the longest 64-bit integer: a sign and 19 digits.
inline constexpr std::size_t decimal_text_capacity = 20;

// The digits of value, with a leading '-' when it is negative (no NUL); returns their count.
constexpr std::size_t decimal_text(std::int64_t value, char (&text)[decimal_text_capacity]) {
  std::uint64_t magnitude =
      value < 0 ? 0u - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  char reversed[decimal_text_capacity] = {};
  std::size_t n = 0;
  do {
    reversed[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  std::size_t length = 0;
  if (value < 0) text[length++] = '-';
  while (n > 0)
    text[length++] = reversed[--n];
  return length;
}

}  // namespace textio
