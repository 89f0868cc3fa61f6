// soft_extended.cpp — the extended format in integer arithmetic: unpacking, one rounding
// routine shared by every operation, the x87 NaN rules, and the fixed-point evaluation of the
// exponential and the logarithm.
#include "textio/arithmetic/soft_extended.h"

#include <array>
#include <climits>
#include <optional>
#include <utility>

#include "textio/arithmetic/uint128.h"

namespace textio {

namespace {

using u128 = uint128;

constexpr int bias = 16383;
constexpr int exponent_all_ones = 0x7FFF;
constexpr std::uint64_t integer_bit = 1ull << 63;
constexpr std::uint64_t quiet_bit = 1ull << 62;
constexpr std::uint64_t half_of_64 = 1ull << 63;

enum class kind { zero, finite, infinity, nan, unsupported };

// A finite nonzero operand is significand * 2^(exponent - bias - 63) with the integer bit set;
// the exponent of a denormal is allowed to go below 1.
struct unpacked {
  kind k;
  bool negative;
  int exponent;
  std::uint64_t significand;
};

unpacked unpack(soft_extended v) {
  const bool negative = v.sign_bit();
  const int exponent = v.sign_exponent() & 0x7FFF;
  const std::uint64_t s = v.significand();
  if (exponent == exponent_all_ones) {
    if ((s & integer_bit) == 0) return {kind::unsupported, negative, exponent, s};
    if ((s << 1) == 0) return {kind::infinity, negative, exponent, s};
    return {kind::nan, negative, exponent, s};
  }
  if (exponent == 0) {
    if (s == 0) return {kind::zero, negative, 0, 0};
    // Denormals and pseudo-denormals alike carry the exponent of the smallest normal.
    const int shift = std::countl_zero(s);
    return {kind::finite, negative, 1 - shift, s << shift};
  }
  if ((s & integer_bit) == 0) return {kind::unsupported, negative, exponent, s};  // unnormal
  return {kind::finite, negative, exponent, s};
}

std::uint16_t sign_word(bool negative) {
  return negative ? 0x8000u : 0u;
}

soft_extended zero(bool negative) {
  return soft_extended::from_bits(sign_word(negative), 0);
}

soft_extended infinity(bool negative) {
  return soft_extended::from_bits(sign_word(negative) | exponent_all_ones, integer_bit);
}

soft_extended default_nan() {
  return soft_extended::from_bits(0xFFFF, 0xC000000000000000ull);
}

soft_extended quieted(soft_extended nan) {
  return soft_extended::from_bits(nan.sign_exponent(), nan.significand() | quiet_bit);
}

int leading_zeros(u128 m) {
  const auto high = static_cast<std::uint64_t>(m >> 64);
  if (high != 0) return std::countl_zero(high);
  return 64 + std::countl_zero(static_cast<std::uint64_t>(m));
}

// Shifts right, keeping a set bit 0 when anything nonzero is shifted out.
u128 shift_right_sticky(u128 m, int count) {
  if (count <= 0) return m;
  if (count >= 128) return m != 0 ? 1 : 0;
  const u128 lost = m << (128 - count);
  return (m >> count) | (lost != 0 ? 1 : 0);
}

// The one rounding of every operation: the value m * 2^(exponent - bias - 127), m nonzero, with
// bit 0 of m standing for everything below it. Rounds to the 64-bit significand, nearest even;
// a result below the normal range is denormalised first and rounded once.
soft_extended round_and_pack(bool negative, int exponent, u128 m) {
  const int shift = leading_zeros(m);
  m <<= shift;
  exponent -= shift;
  if (exponent < 1) {
    m = shift_right_sticky(m, 1 - exponent);
    exponent = 1;
  }
  auto kept = static_cast<std::uint64_t>(m >> 64);
  const auto rest = static_cast<std::uint64_t>(m);
  if (rest > half_of_64 || (rest == half_of_64 && (kept & 1) != 0)) {
    ++kept;
    if (kept == 0) {
      kept = integer_bit;
      ++exponent;
    }
  }
  if (exponent >= exponent_all_ones) return infinity(negative);
  if ((kept & integer_bit) == 0) exponent = 0;  // still denormal, or zero
  return soft_extended::from_bits(static_cast<std::uint16_t>(sign_word(negative) | exponent), kept);
}

soft_extended pack_finite(const unpacked& u) {
  return round_and_pack(u.negative, u.exponent, static_cast<u128>(u.significand) << 64);
}

bool is_nan_like(const unpacked& u) {
  return u.k == kind::nan || u.k == kind::unsupported;
}

// The result of an operation with a NaN or unsupported operand.
soft_extended propagate(soft_extended a, const unpacked& ua, soft_extended b, const unpacked& ub) {
  if (ua.k == kind::unsupported || ub.k == kind::unsupported) return default_nan();
  if (ua.k == kind::nan && ub.k == kind::nan) {
    // Of equal significands the unit keeps the positive NaN.
    if (a.significand() == b.significand()) return quieted(ua.negative ? b : a);
    return quieted(b.significand() > a.significand() ? b : a);
  }
  return quieted(ua.k == kind::nan ? a : b);
}

soft_extended propagate(soft_extended a, const unpacked& ua) {
  return ua.k == kind::unsupported ? default_nan() : quieted(a);
}

bool magnitude_below(const unpacked& a, const unpacked& b) {
  if (a.exponent != b.exponent) return a.exponent < b.exponent;
  return a.significand < b.significand;
}

soft_extended add(soft_extended a, soft_extended b, bool subtract) {
  unpacked ua = unpack(a);
  unpacked ub = unpack(b);
  if (is_nan_like(ua) || is_nan_like(ub)) return propagate(a, ua, b, ub);
  ub.negative ^= subtract;
  if (ua.k == kind::infinity) {
    if (ub.k == kind::infinity && ua.negative != ub.negative) return default_nan();
    return infinity(ua.negative);
  }
  if (ub.k == kind::infinity) return infinity(ub.negative);
  if (ua.k == kind::zero && ub.k == kind::zero) return zero(ua.negative && ub.negative);
  if (ua.k == kind::zero) return pack_finite(ub);
  if (ub.k == kind::zero) return pack_finite(ua);
  if (magnitude_below(ua, ub)) std::swap(ua, ub);
  // The larger significand sits at bits 126..63: room for a carry above, and 63 guard bits
  // below, so an alignment shift of up to 63 loses nothing and a longer one only sticky bits.
  const u128 larger = static_cast<u128>(ua.significand) << 63;
  const u128 smaller =
      shift_right_sticky(static_cast<u128>(ub.significand) << 63, ua.exponent - ub.exponent);
  if (ua.negative == ub.negative)
    return round_and_pack(ua.negative, ua.exponent + 1, larger + smaller);
  const u128 difference = larger - smaller;
  if (difference == 0) return zero(false);  // exact cancellation is +0 when rounding to nearest
  return round_and_pack(ua.negative, ua.exponent + 1, difference);
}

// An unsigned fixed-point fraction in [0, 1) of N 64-bit limbs, the most significant last. The
// elementary functions are evaluated in it, far beyond the 64 bits they are rounded to.
template <int N>
struct fraction {
  std::array<std::uint64_t, N> limb{};
};

template <int N>
constexpr bool is_zero(const fraction<N>& a) {
  for (std::uint64_t l : a.limb) {
    if (l != 0) return false;
  }
  return true;
}

template <int N>
constexpr bool at_least(const fraction<N>& a, const fraction<N>& b) {
  for (int i = N - 1; i >= 0; --i) {
    if (a.limb[i] != b.limb[i]) return a.limb[i] > b.limb[i];
  }
  return true;
}

template <int N>
constexpr fraction<N> plus(const fraction<N>& a, const fraction<N>& b) {
  fraction<N> r;
  std::uint64_t carry = 0;
  for (int i = 0; i < N; ++i) {
    const u128 t = static_cast<u128>(a.limb[i]) + b.limb[i] + carry;
    r.limb[i] = static_cast<std::uint64_t>(t);
    carry = static_cast<std::uint64_t>(t >> 64);
  }
  return r;
}

// a - b modulo 1.
template <int N>
constexpr fraction<N> minus(const fraction<N>& a, const fraction<N>& b) {
  fraction<N> r;
  std::uint64_t borrow = 0;
  for (int i = 0; i < N; ++i) {
    const u128 t = static_cast<u128>(a.limb[i]) - b.limb[i] - borrow;
    r.limb[i] = static_cast<std::uint64_t>(t);
    borrow = (t >> 64) != 0 ? 1 : 0;
  }
  return r;
}

// a - b, or zero where b exceeds a.
template <int N>
constexpr fraction<N> minus_or_zero(const fraction<N>& a, const fraction<N>& b) {
  return at_least(a, b) ? minus(a, b) : fraction<N>{};
}

// The product, truncated.
template <int N>
constexpr fraction<N> times(const fraction<N>& a, const fraction<N>& b) {
  std::array<std::uint64_t, 2 * N> p{};
  for (int i = 0; i < N; ++i) {
    std::uint64_t carry = 0;
    for (int j = 0; j < N; ++j) {
      const u128 t = static_cast<u128>(a.limb[i]) * b.limb[j] + p[i + j] + carry;
      p[i + j] = static_cast<std::uint64_t>(t);
      carry = static_cast<std::uint64_t>(t >> 64);
    }
    p[i + N] = carry;
  }
  fraction<N> r;
  for (int i = 0; i < N; ++i)
    r.limb[i] = p[i + N];
  return r;
}

// The quotient by a small integer, truncated.
template <int N>
constexpr fraction<N> divided(const fraction<N>& a, std::uint64_t divisor) {
  fraction<N> r;
  std::uint64_t remainder = 0;
  for (int i = N - 1; i >= 0; --i) {
    const u128 current = (static_cast<u128>(remainder) << 64) | a.limb[i];
    r.limb[i] = static_cast<std::uint64_t>(current / divisor);
    remainder = static_cast<std::uint64_t>(current % divisor);
  }
  return r;
}

// units * 2^(-64N).
template <int N>
constexpr fraction<N> ulps(std::uint64_t units) {
  fraction<N> r;
  r.limb[0] = units;
  return r;
}

// significand * 2^power, which must be below 1, truncated to the fraction.
template <int N>
constexpr fraction<N> fixed_point(std::uint64_t significand, int power) {
  fraction<N> r;
  const int low_bit = power + 64 * N;  // position of the significand's bit 0
  if (low_bit <= -64) return r;
  if (low_bit < 0) {
    r.limb[0] = significand >> -low_bit;
    return r;
  }
  const int index = low_bit / 64;
  const int offset = low_bit % 64;
  r.limb[index] = significand << offset;
  if (offset != 0 && index + 1 < N) r.limb[index + 1] = significand >> (64 - offset);
  return r;
}

// ln 2 = sum over k >= 1 of 2^-k / k, summed with a guard limb so that only the final
// truncation (below one unit of the last limb) remains.
template <int N>
constexpr fraction<N> natural_log_of_two() {
  fraction<N + 1> sum;
  for (int k = 1; k <= 64 * (N + 1); ++k) {
    fraction<N + 1> power;
    const int position = 64 * (N + 1) - k;
    power.limb[position / 64] = 1ull << (position % 64);
    sum = plus(sum, divided(power, static_cast<std::uint64_t>(k)));
  }
  fraction<N> r;
  for (int i = 0; i < N; ++i)
    r.limb[i] = sum.limb[i + 1];
  return r;
}

// 1 + s rounded to the format.
template <int N>
soft_extended round_one_plus(const fraction<N>& s) {
  bool sticky = false;
  for (int i = 0; i < N - 1; ++i)
    sticky |= s.limb[i] != 0;
  const std::uint64_t top = s.limb[N - 1];
  const u128 m = (static_cast<u128>(integer_bit | (top >> 1)) << 64) |
                 (static_cast<u128>(top & 1) << 63) | (sticky ? 1 : 0);
  return round_and_pack(false, bias, m);
}

// 1 - d rounded to the format, for d in [0, 1/2].
template <int N>
soft_extended round_one_minus(const fraction<N>& d) {
  if (is_zero(d)) return soft_extended(1.0);
  const fraction<N> w = minus(fraction<N>{}, d);
  bool sticky = false;
  for (int i = 0; i < N - 2; ++i)
    sticky |= w.limb[i] != 0;
  const u128 m = (static_cast<u128>(w.limb[N - 1]) << 64) | w.limb[N - 2] | (sticky ? 1 : 0);
  return round_and_pack(false, bias - 1, m);
}

bool same_bits(soft_extended a, soft_extended b) {
  return a.sign_exponent() == b.sign_exponent() && a.significand() == b.significand();
}

// 2^f for 0 < |f| <= 1/2 from the series of e^y, y = |f| ln 2, in N limbs. Every step
// truncates, so the computed sum is within a few units per term of the true one; the result is
// returned only when the whole error interval rounds to the same value.
template <int N>
std::optional<soft_extended> exp2_in_limbs(const unpacked& f) {
  static constexpr fraction<N> ln2 = natural_log_of_two<N>();
  const fraction<N> y = times(fixed_point<N>(f.significand, f.exponent - bias - 63), ln2);
  fraction<N> odd;
  fraction<N> even;
  fraction<N> term = y;
  std::uint64_t terms = 0;
  for (std::uint64_t k = 1; !is_zero(term); ++k, ++terms) {
    if (k % 2 == 1) {
      odd = plus(odd, term);
    } else {
      even = plus(even, term);
    }
    term = divided(times(term, y), k + 1);
  }
  const fraction<N> error = ulps<N>(4 * terms + 16);
  soft_extended low;
  soft_extended high;
  if (f.negative) {
    const fraction<N> d = minus(odd, even);  // 1 - e^-y
    low = round_one_minus(plus(d, error));
    high = round_one_minus(minus_or_zero(d, error));
  } else {
    const fraction<N> s = plus(odd, even);  // e^y - 1
    low = round_one_plus(minus_or_zero(s, error));
    high = round_one_plus(plus(s, error));
  }
  if (same_bits(low, high)) return low;
  return std::nullopt;
}

soft_extended exp2_of_small(const unpacked& f) {
  if (auto r = exp2_in_limbs<2>(f)) return *r;
  if (auto r = exp2_in_limbs<6>(f)) return *r;
  // Nothing this close to a rounding boundary is known; the widest evaluation decides.
  if (auto r = exp2_in_limbs<12>(f)) return *r;
  return round_and_pack(false, bias, static_cast<u128>(1) << 127);
}

// A magnitude of several limbs (least significant first) times 2^lsb_power, rounded.
template <std::size_t L>
soft_extended round_wide(bool negative, const std::array<std::uint64_t, L>& p, int lsb_power) {
  int top = static_cast<int>(L) - 1;
  while (top >= 0 && p[top] == 0)
    --top;
  if (top < 0) return zero(false);
  auto limb = [&](int i) { return i >= 0 ? p[i] : 0; };
  const int shift = std::countl_zero(p[top]);
  u128 m = (static_cast<u128>(p[top]) << 64) | limb(top - 1);
  bool sticky = false;
  if (shift != 0) {
    m = (m << shift) | (limb(top - 2) >> (64 - shift));
    sticky = (limb(top - 2) << shift) != 0;
  } else {
    sticky = limb(top - 2) != 0;
  }
  for (int i = 0; i < top - 2; ++i)
    sticky |= p[i] != 0;
  const int exponent = 64 * (top - 1) - shift + lsb_power + bias + 127;
  return round_and_pack(negative, exponent, m | (sticky ? 1 : 0));
}

// log10(2) * 2^128, rounded.
constexpr std::uint64_t log10_of_two_high = 0x4D104D427DE7FBCCull;
constexpr std::uint64_t log10_of_two_low = 0x47C4ACD605BE48BCull;

// log2 of significand / 2^63, in [0, 1), to 126 bits: squaring m in [1, 2) doubles its
// logarithm, and whether the square reaches 2 is the next bit.
fraction<2> log2_of_significand(std::uint64_t significand) {
  fraction<2> half_m;  // m / 2, in [1/2, 1)
  half_m.limb[1] = significand;
  fraction<2> log2_m;
  for (int bit = 1; bit <= 126; ++bit) {
    half_m = times(half_m, half_m);
    if ((half_m.limb[1] & integer_bit) != 0) {
      const int position = 128 - bit;
      log2_m.limb[position / 64] |= 1ull << (position % 64);
    } else {
      half_m = plus(half_m, half_m);
    }
  }
  return log2_m;
}

soft_extended log10_of_positive(const unpacked& u) {
  const fraction<2> l = log2_of_significand(u.significand);
  const int power = u.exponent - bias;
  // |log2 v| with 128 fraction bits, in three limbs.
  const bool negative = power < 0;
  u128 fraction_part = (static_cast<u128>(l.limb[1]) << 64) | l.limb[0];
  std::uint64_t whole = static_cast<std::uint64_t>(negative ? -power : power);
  if (negative && fraction_part != 0) {
    whole -= 1;
    fraction_part = 0 - fraction_part;
  }
  const std::array<std::uint64_t, 3> log2_v = {static_cast<std::uint64_t>(fraction_part),
                                               static_cast<std::uint64_t>(fraction_part >> 64),
                                               whole};
  const std::array<std::uint64_t, 2> c = {log10_of_two_low, log10_of_two_high};
  std::array<std::uint64_t, 5> product{};
  for (int i = 0; i < 3; ++i) {
    std::uint64_t carry = 0;
    for (int j = 0; j < 2; ++j) {
      const u128 t = static_cast<u128>(log2_v[i]) * c[j] + product[i + j] + carry;
      product[i + j] = static_cast<std::uint64_t>(t);
      carry = static_cast<std::uint64_t>(t >> 64);
    }
    product[i + 2] = carry;
  }
  return round_wide(negative, product, -256);
}

}  // namespace

bool soft_extended::is_nan() const {
  return is_nan_like(unpack(*this));
}

double soft_extended::to_double() const {
  const unpacked u = unpack(*this);
  const std::uint64_t sign = static_cast<std::uint64_t>(u.negative) << 63;
  const std::uint64_t exponent_mask = 0x7FFull << 52;
  switch (u.k) {
    case kind::zero:
      return std::bit_cast<double>(sign);
    case kind::infinity:
      return std::bit_cast<double>(sign | exponent_mask);
    case kind::unsupported:
      return std::bit_cast<double>(0xFFF8000000000000ull);
    case kind::nan:
      // The payload's top 52 fraction bits survive; the store quiets a signalling NaN.
      return std::bit_cast<double>(sign | exponent_mask | (1ull << 51) |
                                   ((u.significand >> 11) & ((1ull << 52) - 1)));
    case kind::finite:
      break;
  }
  int double_exponent = u.exponent - bias + 1023;  // biased exponent of the leading bit
  if (double_exponent >= 0x7FF) return std::bit_cast<double>(sign | exponent_mask);
  int shift = 11;
  if (double_exponent < 1) {
    shift += 1 - double_exponent;
    double_exponent = 1;
  }
  const u128 m = shift_right_sticky(static_cast<u128>(u.significand) << 64, shift);
  auto kept = static_cast<std::uint64_t>(m >> 64);
  const auto rest = static_cast<std::uint64_t>(m);
  if (rest > half_of_64 || (rest == half_of_64 && (kept & 1) != 0)) ++kept;
  // Adding the significand with its leading bit onto exponent - 1 lets a rounding carry step
  // into the next binade, from the denormals into the normals, and from the top into infinity.
  const std::uint64_t bits = (static_cast<std::uint64_t>(double_exponent - 1) << 52) + kept;
  return std::bit_cast<double>(sign | bits);
}

soft_extended operator+(soft_extended a, soft_extended b) {
  return add(a, b, false);
}

soft_extended operator-(soft_extended a, soft_extended b) {
  return add(a, b, true);
}

soft_extended operator*(soft_extended a, soft_extended b) {
  const unpacked ua = unpack(a);
  const unpacked ub = unpack(b);
  if (is_nan_like(ua) || is_nan_like(ub)) return propagate(a, ua, b, ub);
  const bool negative = ua.negative != ub.negative;
  if (ua.k == kind::infinity || ub.k == kind::infinity) {
    if (ua.k == kind::zero || ub.k == kind::zero) return default_nan();
    return infinity(negative);
  }
  if (ua.k == kind::zero || ub.k == kind::zero) return zero(negative);
  const u128 product = static_cast<u128>(ua.significand) * ub.significand;
  return round_and_pack(negative, ua.exponent + ub.exponent - bias + 1, product);
}

soft_extended operator/(soft_extended a, soft_extended b) {
  const unpacked ua = unpack(a);
  const unpacked ub = unpack(b);
  if (is_nan_like(ua) || is_nan_like(ub)) return propagate(a, ua, b, ub);
  const bool negative = ua.negative != ub.negative;
  if (ua.k == kind::infinity) return ub.k == kind::infinity ? default_nan() : infinity(negative);
  if (ub.k == kind::infinity) return zero(negative);
  if (ub.k == kind::zero) return ua.k == kind::zero ? default_nan() : infinity(negative);
  if (ua.k == kind::zero) return zero(negative);
  // Two steps of long division give 128 quotient bits (65 or 64 significant in the first).
  const u128 first = (static_cast<u128>(ua.significand) << 64) / ub.significand;
  const auto remainder1 = static_cast<std::uint64_t>((static_cast<u128>(ua.significand) << 64) -
                                                     first * ub.significand);
  const u128 second = (static_cast<u128>(remainder1) << 64) / ub.significand;
  const bool inexact = (static_cast<u128>(remainder1) << 64) != second * ub.significand;
  const int exponent = ua.exponent - ub.exponent + bias;
  if ((first >> 64) != 0) {
    const u128 m = (first << 63) | (second >> 1);
    return round_and_pack(negative, exponent, m | (((second & 1) != 0 || inexact) ? 1 : 0));
  }
  const u128 m = (first << 64) | second;
  return round_and_pack(negative, exponent - 1, m | (inexact ? 1 : 0));
}

ordering compare(soft_extended a, soft_extended b) {
  const unpacked ua = unpack(a);
  const unpacked ub = unpack(b);
  if (is_nan_like(ua) || is_nan_like(ub)) return ordering::unordered;
  if (ua.k == kind::zero && ub.k == kind::zero) return ordering::equal;
  if (ua.negative != ub.negative) return ua.negative ? ordering::less : ordering::greater;
  auto magnitude = [](const unpacked& u) {
    if (u.k == kind::zero) return std::pair<int, std::uint64_t>(INT_MIN, 0);
    if (u.k == kind::infinity) return std::pair<int, std::uint64_t>(INT_MAX, 0);
    return std::pair<int, std::uint64_t>(u.exponent, u.significand);
  };
  const auto ma = magnitude(ua);
  const auto mb = magnitude(ub);
  if (ma == mb) return ordering::equal;
  return (ma < mb) != ua.negative ? ordering::less : ordering::greater;
}

std::int32_t truncate_to_int32(soft_extended v) {
  const unpacked u = unpack(v);
  if (u.k == kind::zero) return 0;
  if (u.k != kind::finite) return INT32_MIN;
  const int power = u.exponent - bias;  // 2^power <= |v| < 2^(power + 1)
  if (power < 0) return 0;
  if (power >= 32) return INT32_MIN;
  const std::uint64_t magnitude = u.significand >> (63 - power);
  if (u.negative)
    return magnitude > (1ull << 31) ? INT32_MIN : static_cast<std::int32_t>(0 - magnitude);
  return magnitude >= (1ull << 31) ? INT32_MIN : static_cast<std::int32_t>(magnitude);
}

soft_extended round_to_integer(soft_extended v) {
  const unpacked u = unpack(v);
  if (is_nan_like(u)) return propagate(v, u);
  if (u.k == kind::zero) return zero(u.negative);
  if (u.k == kind::infinity) return v;
  const int power = u.exponent - bias;
  if (power >= 63) return pack_finite(u);
  if (power < -1) return zero(u.negative);
  if (power == -1)
    return u.significand == integer_bit ? zero(u.negative) : soft_extended(u.negative ? -1.0 : 1.0);
  const int fraction_bits = 63 - power;
  std::uint64_t whole = u.significand >> fraction_bits;
  const std::uint64_t fraction = u.significand << (64 - fraction_bits);
  if (fraction > half_of_64 || (fraction == half_of_64 && (whole & 1) != 0)) ++whole;
  const int shift = std::countl_zero(whole);
  return soft_extended::from_bits(
      static_cast<std::uint16_t>(sign_word(u.negative) | (bias + 63 - shift)), whole << shift);
}

soft_extended scale_by_power_of_two(soft_extended v, int n) {
  const unpacked u = unpack(v);
  if (is_nan_like(u)) return propagate(v, u);
  if (u.k == kind::zero) return zero(u.negative);
  if (u.k == kind::infinity) return v;
  // Beyond this the result is an infinity or a zero whatever the significand.
  constexpr int limit = 1 << 17;
  const int clamped = n < -limit ? -limit : (n > limit ? limit : n);
  return round_and_pack(u.negative, u.exponent + clamped, static_cast<u128>(u.significand) << 64);
}

}  // namespace textio

namespace textio {

soft_extended exp2_fraction(soft_extended f) {
  const unpacked u = unpack(f);
  if (is_nan_like(u)) return propagate(f, u);
  if (u.k == kind::zero) return soft_extended(1.0);
  if (u.k == kind::infinity) return u.negative ? zero(false) : f;
  const bool within_half =
      u.exponent < bias - 1 || (u.exponent == bias - 1 && u.significand == integer_bit);
  if (within_half) return exp2_of_small(u);
  // 2^f = 2^n * 2^(f - n) with n the nearest integer; f - n is exact.
  const soft_extended whole = round_to_integer(f);
  const std::int32_t n = truncate_to_int32(whole);
  const int power = n != INT32_MIN ? n : (u.negative ? -(1 << 30) : (1 << 30));
  return scale_by_power_of_two(exp2_fraction(f - whole), power);
}

bool detail::exp2_fraction_in_limbs(int limbs, soft_extended f, soft_extended& result) {
  const unpacked u = unpack(f);
  std::optional<soft_extended> r;
  if (limbs == 2) r = exp2_in_limbs<2>(u);
  if (limbs == 6) r = exp2_in_limbs<6>(u);
  if (limbs == 12) r = exp2_in_limbs<12>(u);
  if (r) result = *r;
  return r.has_value();
}

soft_extended log10_extended(soft_extended v) {
  const unpacked u = unpack(v);
  if (is_nan_like(u)) return propagate(v, u);
  if (u.k == kind::zero) return infinity(true);
  if (u.negative) return default_nan();
  if (u.k == kind::infinity) return v;
  return log10_of_positive(u);
}

}  // namespace textio
