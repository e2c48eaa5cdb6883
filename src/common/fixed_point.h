// Integer and rounding helpers shared by every subsystem.
//
// Conventions: fixed-point values are named by format (24.8 = value x 256, 16.16 = value x 65536).
// Wrapping 32-bit arithmetic goes through uint32_t, because signed overflow is undefined in C++.
// Every float-to-integer conversion rounds to nearest, ties to even (the default rounding mode).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>

namespace kalvor {

inline int32_t WrapAdd(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
inline int32_t WrapSub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
inline int32_t WrapMul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
inline int32_t WrapNeg(int32_t a) { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }

// Arithmetic shift right: rounds toward minus infinity (g++ and clang shift signed values arithmetically).
inline int32_t Sar(int32_t v, int n) { return v >> n; }

// Difference of two 16-bit values formed in 16 bits (wraps like the 16-bit subtraction it stands for).
inline int16_t Diff16(int16_t a, int16_t b) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint16_t>(a) - static_cast<uint16_t>(b))); }

// Signed 32-bit division truncating toward zero that cannot fault: x / 0 gives 0, INT_MIN / -1 wraps to INT_MIN.
inline int32_t DivTrunc(int32_t num, int32_t den) {
  if (den == 0) return 0;
  if (den == -1) return WrapNeg(num);
  return num / den;
}

// Nearest integer, ties to even, without a library call: for |v| < 2^51, adding and subtracting 1.5 x 2^52
// leaves std::nearbyint(v) (the sum rounds to a whole number, ties to even, in the default rounding mode); a
// zero result may lose its sign. Larger |v| give a result of magnitude at least 2^51 (rounding is monotonic)
// and NaN stays NaN, so a range test on the result rejects exactly what it rejects after std::nearbyint.
inline double RoundForRangeTest(double v) {
  constexpr double shifter = 6755399441055744.0;  // 1.5 x 2^52
  return (v + shifter) - shifter;
}

namespace detail {

// ceil(2^64 / d) for d = 2 .. 32768 (entries 0 and 1 are 0): |n| / d truncated is the high half of |n| x entry.
struct Reciprocals16 {
  uint64_t of[32769];
};
constexpr Reciprocals16 MakeReciprocals16() {
  Reciprocals16 r{};
  for (uint32_t d = 2; d <= 32768; ++d) r.of[d] = UINT64_MAX / d + 1;
  return r;
}
inline constexpr Reciprocals16 Reciprocals = MakeReciprocals16();

}  // namespace detail

// DivTrunc for a divisor of 16 bits, by a multiply instead of a division. Exact: with m = ceil(2^64 / d) =
// (2^64 + e) / d, 0 <= e < d, and a = q d + r, a m / 2^64 = q + (r + a e / 2^64) / d, and a e < 2^31 x 2^15
// is far below 2^64, so the high half is q. INT_MIN / -1 gives 2^31, negated to INT_MIN as the wrap does.
// Without branches (the signs and the divisors 0 and 1 are selected by masks): spans of every width and
// direction come in no predictable order.
inline int32_t DivTrunc16(int32_t num, int16_t den) {
  __extension__ using Wide = unsigned __int128;
  const uint32_t numSign = static_cast<uint32_t>(Sar(num, 31));
  const uint32_t denSign = static_cast<uint32_t>(Sar(den, 31));
  const uint32_t a = (static_cast<uint32_t>(num) ^ numSign) - numSign;
  const uint32_t d = (static_cast<uint32_t>(static_cast<int32_t>(den)) ^ denSign) - denSign;
  const uint32_t byTable = static_cast<uint32_t>((static_cast<Wide>(a) * detail::Reciprocals.of[d]) >> 64);
  const uint32_t small = a & (0u - d);  // d = 0 gives 0, d = 1 gives a
  const uint32_t q = d <= 1 ? small : byTable;
  const uint32_t sign = numSign ^ denSign;
  return static_cast<int32_t>((q ^ sign) - sign);
}

// Nearest integer, ties to even, as a 32-bit value; NaN and out-of-range give INT32_MIN (the hardware's
// "integer indefinite").
inline int32_t RoundToInt32(double v) {
  const double r = RoundForRangeTest(v);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return INT32_MIN;
  return static_cast<int32_t>(r);
}

// to16: nearest integer, ties to even; a rounded value outside -32768..32767 (or NaN) gives -32768.
inline int16_t To16(double v) {
  const double r = RoundForRangeTest(v);
  if (!(r >= -32768.0 && r <= 32767.0)) return INT16_MIN;
  return static_cast<int16_t>(r);
}

inline float BitsToFloat(uint32_t bits) { float f; std::memcpy(&f, &bits, sizeof f); return f; }
inline uint32_t FloatToBits(float f) { uint32_t bits; std::memcpy(&bits, &f, sizeof bits); return bits; }

}  // namespace kalvor
