// uint128.h — unsigned 128-bit integers for the wide steps of the software arithmetic and of the
// decimal digits. The compiler's own type where it has one; on targets without it (32-bit x86)
// portable_uint128, a class with the same wrap-around arithmetic, which is defined everywhere so
// that it is tested against the built-in type. TEXTIO_PORTABLE_UINT128 forces the class.
#pragma once

#include <compare>
#include <cstdint>
#include <type_traits>

namespace textio {

class portable_uint128 {
 public:
  constexpr portable_uint128() = default;
  // Converts like the built-in type: a negative value is sign-extended.
  template <class T>
  requires std::is_integral_v<T>
  constexpr portable_uint128(T v) : low_(static_cast<std::uint64_t>(v)), high_(sign_fill(v)) {}

  explicit constexpr operator std::uint64_t() const { return low_; }

  friend constexpr bool operator==(portable_uint128 a, portable_uint128 b) = default;
  friend constexpr std::strong_ordering operator<=>(portable_uint128 a, portable_uint128 b) {
    if (a.high_ != b.high_) return a.high_ <=> b.high_;
    return a.low_ <=> b.low_;
  }

  friend constexpr portable_uint128 operator+(portable_uint128 a, portable_uint128 b) {
    const std::uint64_t low = a.low_ + b.low_;
    return {a.high_ + b.high_ + (low < a.low_ ? 1 : 0), low};
  }
  friend constexpr portable_uint128 operator-(portable_uint128 a, portable_uint128 b) {
    return {a.high_ - b.high_ - (a.low_ < b.low_ ? 1 : 0), a.low_ - b.low_};
  }
  friend constexpr portable_uint128 operator*(portable_uint128 a, portable_uint128 b) {
    portable_uint128 p = full_product(a.low_, b.low_);
    p.high_ += a.low_ * b.high_ + a.high_ * b.low_;
    return p;
  }
  friend constexpr portable_uint128 operator/(portable_uint128 a, portable_uint128 b) {
    portable_uint128 remainder;
    return divide(a, b, remainder);
  }
  friend constexpr portable_uint128 operator%(portable_uint128 a, portable_uint128 b) {
    portable_uint128 remainder;
    divide(a, b, remainder);
    return remainder;
  }

  friend constexpr portable_uint128 operator<<(portable_uint128 a, int n) {
    if (n <= 0) return a;
    if (n >= 128) return {};
    if (n >= 64) return {a.low_ << (n - 64), 0};
    return {(a.high_ << n) | (a.low_ >> (64 - n)), a.low_ << n};
  }
  friend constexpr portable_uint128 operator>>(portable_uint128 a, int n) {
    if (n <= 0) return a;
    if (n >= 128) return {};
    if (n >= 64) return {0, a.high_ >> (n - 64)};
    return {a.high_ >> n, (a.low_ >> n) | (a.high_ << (64 - n))};
  }
  friend constexpr portable_uint128 operator|(portable_uint128 a, portable_uint128 b) {
    return {a.high_ | b.high_, a.low_ | b.low_};
  }
  friend constexpr portable_uint128 operator&(portable_uint128 a, portable_uint128 b) {
    return {a.high_ & b.high_, a.low_ & b.low_};
  }

  constexpr portable_uint128& operator+=(portable_uint128 b) { return *this = *this + b; }
  constexpr portable_uint128& operator-=(portable_uint128 b) { return *this = *this - b; }
  constexpr portable_uint128& operator*=(portable_uint128 b) { return *this = *this * b; }
  constexpr portable_uint128& operator|=(portable_uint128 b) { return *this = *this | b; }
  constexpr portable_uint128& operator<<=(int n) { return *this = *this << n; }
  constexpr portable_uint128& operator>>=(int n) { return *this = *this >> n; }

 private:
  constexpr portable_uint128(std::uint64_t high, std::uint64_t low) : low_(low), high_(high) {}

  template <class T>
  static constexpr std::uint64_t sign_fill(T v) {
    if constexpr (std::is_signed_v<T>) return v < 0 ? ~std::uint64_t{0} : 0;
    return 0;
  }

  // The exact product of two 64-bit values, from four 32-bit partial products.
  static constexpr portable_uint128 full_product(std::uint64_t a, std::uint64_t b) {
    constexpr std::uint64_t half = 0xFFFFFFFFu;
    const std::uint64_t ll = (a & half) * (b & half);
    const std::uint64_t lh = (a & half) * (b >> 32);
    const std::uint64_t hl = (a >> 32) * (b & half);
    const std::uint64_t hh = (a >> 32) * (b >> 32);
    const std::uint64_t middle = (ll >> 32) + (lh & half) + (hl & half);
    return {hh + (lh >> 32) + (hl >> 32) + (middle >> 32), (middle << 32) | (ll & half)};
  }

  // A divisor below 2^32 goes by 32-bit digits, each step within 64 bits (the tables of
  // constants are made this way while compiling); any other bit by bit.
  static constexpr portable_uint128 divide(portable_uint128 n, portable_uint128 d,
                                           portable_uint128& remainder) {
    if (d.high_ == 0 && d.low_ <= 0xFFFFFFFFu && d.low_ != 0)
      return divide_by_small(n, d.low_, remainder);
    portable_uint128 quotient;
    remainder = 0;
    for (int bit = 127; bit >= 0; --bit) {
      remainder = (remainder << 1) | ((n >> bit) & 1);
      if (remainder >= d) {
        remainder -= d;
        quotient |= portable_uint128(1) << bit;
      }
    }
    return quotient;
  }

  static constexpr portable_uint128 divide_by_small(portable_uint128 n, std::uint64_t d,
                                                    portable_uint128& remainder) {
    const std::uint64_t digits[4] = {n.high_ >> 32, n.high_ & 0xFFFFFFFFu, n.low_ >> 32,
                                     n.low_ & 0xFFFFFFFFu};
    std::uint64_t quotient_digits[4] = {};
    std::uint64_t rest = 0;
    for (int i = 0; i < 4; ++i) {
      const std::uint64_t current = (rest << 32) | digits[i];
      quotient_digits[i] = current / d;
      rest = current % d;
    }
    remainder = rest;
    return {(quotient_digits[0] << 32) | quotient_digits[1],
            (quotient_digits[2] << 32) | quotient_digits[3]};
  }

  std::uint64_t low_ = 0;
  std::uint64_t high_ = 0;
};

#if defined(__SIZEOF_INT128__) && !defined(TEXTIO_PORTABLE_UINT128)
using uint128 = unsigned __int128;
#else
using uint128 = portable_uint128;
#endif

}  // namespace textio
