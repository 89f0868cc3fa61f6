// The portable 128-bit integer, which only 32-bit builds use, held to the compiler's own type on
// every operation the arithmetic needs: edge values of each half and pseudo-random ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "textio/arithmetic/uint128.h"

#if defined(__SIZEOF_INT128__)

namespace {

using textio::portable_uint128;
using native = unsigned __int128;

// Puts high in the upper 64 bits and low in the lower; for example, high 1 and low 2 give 2^64 +
// 2.
native from_halves(std::uint64_t high, std::uint64_t low) {
  return (static_cast<native>(high) << 64) | low;
}

// Builds the portable value from its own 64-bit conversion, shift and or, so the other checks
// depend on these three being right.
portable_uint128 portable_of(native v) {
  return (portable_uint128(static_cast<std::uint64_t>(v >> 64)) << 64) |
         portable_uint128(static_cast<std::uint64_t>(v));
}

// Both halves of the portable value, read back through the operations themselves.
native native_of(portable_uint128 v) {
  return from_halves(static_cast<std::uint64_t>(v >> 64), static_cast<std::uint64_t>(v));
}

// The 8 edge values give 64 high-and-low pairs, followed by 200 pseudo-random values, for 264 in
// all.
std::vector<native> sample_values() {
  const std::uint64_t edges[] = {0,
                                 1,
                                 2,
                                 0xFFFFFFFFu,
                                 0x100000000u,
                                 0x8000000000000000u,
                                 0xFFFFFFFFFFFFFFFFu,
                                 12345678901234567u};
  std::vector<native> values;
  for (std::uint64_t high : edges)
    for (std::uint64_t low : edges)
      values.push_back(from_halves(high, low));
  // A fixed seed gives the same sequence on every run, so any failure can be repeated.
  std::uint64_t state = 0x2545F4914F6CDD1Dull;
  auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return state;
  };
  for (int i = 0; i < 200; ++i) {
    // Shifting right by a random 0 to 63 bits gives high halves of many bit lengths.
    const std::uint64_t high = next() >> (next() % 64);
    // Every third value has a zero high half, so it fits in 64 bits.
    values.push_back(from_halves(i % 3 == 0 ? 0 : high, next()));
  }
  return values;
}

TEST(PortableUint128, ArithmeticMatchesTheBuiltInType) {
  const std::vector<native> values = sample_values();
  // Checks every ordered pair, 264 × 264 of them, including each value with itself.
  for (const native a : values) {
    for (const native b : values) {
      const portable_uint128 pa = portable_of(a);
      const portable_uint128 pb = portable_of(b);
      ASSERT_TRUE(native_of(pa + pb) == a + b);
      ASSERT_TRUE(native_of(pa - pb) == a - b);
      ASSERT_TRUE(native_of(pa * pb) == a * b);
      ASSERT_TRUE(native_of(pa | pb) == (a | b));
      ASSERT_TRUE(native_of(pa & pb) == (a & b));
      ASSERT_EQ(pa == pb, a == b);
      ASSERT_EQ(pa < pb, a < b);
      // Built-in division by zero is undefined, so b == 0 is not checked.
      if (b != 0) {
        ASSERT_TRUE(native_of(pa / pb) == a / b);
        ASSERT_TRUE(native_of(pa % pb) == a % b);
      }
    }
  }
}

TEST(PortableUint128, ShiftsAndConversionsMatchTheBuiltInType) {
  for (const native a : sample_values()) {
    const portable_uint128 pa = portable_of(a);
    // Shift counts stop at 127, because shifting the built-in type by 128 is undefined.
    for (int n = 0; n < 128; ++n) {
      ASSERT_TRUE(native_of(pa << n) == a << n) << n;
      ASSERT_TRUE(native_of(pa >> n) == a >> n) << n;
    }
    // Conversion to 64 bits keeps only the low half.
    ASSERT_EQ(static_cast<std::uint64_t>(pa), static_cast<std::uint64_t>(a));
  }
  // A negative integer converts like the built-in conversion: sign-extended.
  ASSERT_TRUE(native_of(portable_uint128(-1)) == static_cast<native>(-1));
  // Sign extension gives all ones above bit 2, the same as the built-in conversion of −5.
  ASSERT_TRUE(native_of(portable_uint128(std::int64_t{-5})) == static_cast<native>(-5));
}

}  // namespace

#endif
