// soft_x87_bridge.h — what tests and benchmarks need to set the software extended format beside
// the x87 unit: the same ten bytes as a native long double.
#pragma once

#include <cfloat>
#include <cstdint>
#include <cstring>

#include "textio/arithmetic/soft_extended.h"

namespace textio::testing_support {

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
#define SURVEY_TEST_HAVE_X87 1
inline long double native(soft_extended v) {
  long double n = 0.0L;
  const std::uint64_t s = v.significand();
  const std::uint16_t se = v.sign_exponent();
  std::memcpy(&n, &s, 8);
  std::memcpy(reinterpret_cast<char*>(&n) + 8, &se, 2);
  return n;
}
#else
#define SURVEY_TEST_HAVE_X87 0
#endif

}  // namespace textio::testing_support
