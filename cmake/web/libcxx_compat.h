// libcxx_compat.h — what the WebAssembly toolchain's older C++ library lacks of the language
// version the program is written in, given to every file of that build alone (-include).
#pragma once

#ifdef __cplusplus
#include <version>
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>
#include <type_traits>

namespace std {

template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
         is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}

// The general form of a decimal number, as the standard conversion reads it: a value out of a
// double's range is result_out_of_range and leaves value as it was.
inline from_chars_result from_chars(const char* first, const char* last, double& value) {
  const string text(first, last);
  char* end = nullptr;
  errno = 0;
  const double got = strtod(text.c_str(), &end);
  const char* stop = first + (end - text.c_str());
  if (stop == first) return {first, errc::invalid_argument};
  if (errno == ERANGE && (got == 0.0 || isinf(got))) return {stop, errc::result_out_of_range};
  value = got;
  return {stop, errc{}};
}

}  // namespace std
#endif
#endif
