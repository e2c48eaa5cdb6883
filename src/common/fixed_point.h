// Integer and rounding helpers shared by every subsystem.
//
// Conventions: fixed-point values are named by format (24.8 = value x 256, 16.16 = value x 65536).
// Wrapping 32-bit arithmetic goes through uint32_t, because signed overflow is undefined in C++.
// Every float-to-integer conversion rounds to nearest, ties to even (the default rounding mode).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace kalvor {

constexpr int32_t Fixed8One = 256;     // 1 in 24.8
constexpr int32_t Fixed16One = 65536;  // 1 in 16.16
constexpr int32_t ChannelMax = 255;    // the largest colour channel value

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

// The whole number r = RoundForRangeTest(v) as a 32-bit integer (wrapped), for |v| < 2^51 (a passed range test
// on r ensures it). WebAssembly's conversions to integers test their range on the way (a rounding, a conversion
// back and a comparison, a long chain); there r is read from v + 1.5 x 2^52 instead, a number of [2^52, 2^53)
// whose significand's low 32 bits are r, wrapped.
inline int32_t RangeTestedToInt32(double v, double r) {
#if defined(__wasm__)
  (void)r;
  const double shifted = v + 6755399441055744.0;
  uint64_t bits;
  std::memcpy(&bits, &shifted, sizeof bits);
  return static_cast<int32_t>(static_cast<uint32_t>(bits));
#else
  (void)v;
  return static_cast<int32_t>(r);
#endif
}

// DivTrunc for a divisor of 16 bits, through one double division truncated by the conversion. Exact: for
// |n| < 2^31 and 0 < |d| <= 2^15 a quotient that is not whole lies at least 1/|d| >= 2^-15 from every
// integer, while the division's rounding error is below 2^-53 x 2^31 = 2^-22, so the truncation is that of
// the true quotient. The truncation is taken in 64 bits, where INT_MIN / -1 = 2^31 fits, and its low 32 bits
// give INT_MIN, as the wrap does. No branch: spans of every width and direction come in no predictable order.
// In WebAssembly the truncated quotient, whole and of magnitude at most 2^31, is read as RangeTestedToInt32 reads.
inline int32_t DivTrunc16(int32_t num, int16_t den) {
  const double q = static_cast<double>(num) / static_cast<double>(den == 0 ? int16_t{1} : den);
#if defined(__wasm__)
  const double whole = __builtin_trunc(q);
  const int32_t t = RangeTestedToInt32(whole, whole);
#else
  const int32_t t = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(q)));
#endif
  return den == 0 ? 0 : t;
}

// Nearest integer, ties to even, as a 32-bit value; NaN and out-of-range give INT32_MIN (the hardware's
// "integer indefinite").
inline int32_t RoundToInt32(double v) {
  const double r = RoundForRangeTest(v);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return INT32_MIN;
  return RangeTestedToInt32(v, r);
}

// to16: nearest integer, ties to even; a rounded value outside -32768..32767 (or NaN) gives -32768.
inline int16_t To16(double v) {
  const double r = RoundForRangeTest(v);
  if (!(r >= -32768.0 && r <= 32767.0)) return INT16_MIN;
  return static_cast<int16_t>(RangeTestedToInt32(v, r));
}

// Colour byte of a 24.8 channel: its integer part (arithmetic shift) limited to 0 .. ChannelMax. Shade colours
// keep it in range; the limit only keeps a stray value out of the neighbouring bytes.
inline uint32_t ChannelByte(int32_t channel24_8) {
  const int32_t whole = Sar(channel24_8, 8);
  return static_cast<uint32_t>(whole < 0 ? 0 : whole > ChannelMax ? ChannelMax : whole);
}

inline float BitsToFloat(uint32_t bits) { float f; std::memcpy(&f, &bits, sizeof f); return f; }
inline uint32_t FloatToBits(float f) { uint32_t bits; std::memcpy(&bits, &f, sizeof bits); return bits; }

}  // namespace kalvor
