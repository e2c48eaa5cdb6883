// Every lane wrapper against what x86's SSE2 instructions give, on the edge values: cvttpd2dq truncates,
// cvtps2dq rounds to nearest with ties to even, and both give the integer indefinite 0x80000000 for NaN and for
// every value whose result does not fit 32 bits; the packs saturate; the shifts, products and sums wrap. The
// expected values are x86's results, written out. Built from this one table for every back end: natively
// (SSE2 on x86, where the table is checked against the processor; NEON on aarch64, under emulation in CI; the
// scalar form with -DKALVOR_SIMD=scalar), and by emcc, where the wrappers are the WebAssembly forms (run in
// Node). A plain program, so that emcc needs no test library: it prints each difference and exits 1.
#include <cmath>
#include <cstring>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "maps/detail/map_lanes.h"
#include "pipeline/detail/byte_lanes.h"
#include "raster/detail/simd.h"

namespace kalvor {

// The cases are variables the compiler cannot take for constants (another file could change them): folded at
// compile time, an out-of-range conversion may give whatever the compiler's folding chooses instead of what
// the instruction gives.
constexpr int32_t Indefinite = INT32_MIN;
const double NanD = std::numeric_limits<double>::quiet_NaN();
const double InfD = std::numeric_limits<double>::infinity();
const float NanF = std::numeric_limits<float>::quiet_NaN();
const float InfF = std::numeric_limits<float>::infinity();

struct TruncCase {
  double in[2];
  int32_t out[2];
};

TruncCase TruncCases[] = {
    {{0.0, -0.0}, {0, 0}},
    {{0.9999999999, -0.9999999999}, {0, 0}},
    {{1.5, -1.5}, {1, -1}},
    {{2.5, -2.5}, {2, -2}},
    {{65535.99, -65536.99}, {65535, -65536}},
    {{2147483647.0, -2147483648.0}, {INT32_MAX, INT32_MIN}},
    {{2147483647.999, -2147483648.999}, {INT32_MAX, INT32_MIN}},  // truncated into range
    {{2147483648.0, -2147483649.0}, {Indefinite, Indefinite}},    // just out of range
    {{4294967296.0, -4294967296.0}, {Indefinite, Indefinite}},
    {{1e300, -1e300}, {Indefinite, Indefinite}},
    {{InfD, -InfD}, {Indefinite, Indefinite}},
    {{NanD, -NanD}, {Indefinite, Indefinite}},
    {{NanD, 7.0}, {Indefinite, 7}},
};

struct RoundCase {
  float in[4];
  int32_t out[4];
};

RoundCase RoundCases[] = {
    {{0.5f, 1.5f, 2.5f, -0.5f}, {0, 2, 2, 0}},  // ties to even
    {{-1.5f, -2.5f, 3.5f, -3.5f}, {-2, -2, 4, -4}},
    {{0.0f, -0.0f, 0.49999997f, -0.49999997f}, {0, 0, 0, 0}},
    {{0.50000006f, -0.50000006f, 1.4999999f, -1.4999999f}, {1, -1, 1, -1}},
    {{4194304.5f, 4194305.5f, -4194304.5f, -4194305.5f}, {4194304, 4194306, -4194304, -4194306}},
    {{2147483520.0f, -2147483648.0f, 2147483648.0f, -2147483904.0f}, {2147483520, INT32_MIN, Indefinite, Indefinite}},
    {{1e10f, -1e10f, 3.4e38f, -3.4e38f}, {Indefinite, Indefinite, Indefinite, Indefinite}},
    {{NanF, -NanF, InfF, -InfF}, {Indefinite, Indefinite, Indefinite, Indefinite}},
    {{NanF, 1.0f, -InfF, 2.5f}, {Indefinite, 1, Indefinite, 2}},
};

// RoundToInt32 and To16 on doubles: ties to even, the edges of both ranges, and values whose low bits would
// pass for an integer in range.
struct RoundDoubleCase {
  double in;
  int32_t toInt32;
  int16_t to16;
};

RoundDoubleCase RoundDoubleCases[] = {
    {0.5, 0, 0}, {1.5, 2, 2}, {2.5, 2, 2}, {-0.5, 0, 0}, {-2.5, -2, -2}, {-0.0, 0, 0}, {-1.4999999999, -1, -1},
    {32767.4, 32767, 32767}, {32767.5, 32768, INT16_MIN}, {-32768.5, -32768, -32768}, {-32768.500001, -32769, INT16_MIN},
    {65541.0, 65541, INT16_MIN}, {2147483646.5, 2147483646, INT16_MIN}, {2147483647.49, INT32_MAX, INT16_MIN},
    {2147483647.5, Indefinite, INT16_MIN}, {-2147483648.49, INT32_MIN, INT16_MIN}, {-2147483649.0, Indefinite, INT16_MIN},
    {4294967301.0, Indefinite, INT16_MIN}, {-4294967291.0, Indefinite, INT16_MIN}, {2251799813685248.5, Indefinite, INT16_MIN},
    {4503599627370501.0, Indefinite, INT16_MIN}, {1e300, Indefinite, INT16_MIN}, {NanD, Indefinite, INT16_MIN},
    {InfD, Indefinite, INT16_MIN}, {-InfD, Indefinite, INT16_MIN},
};

// DivTruncLanes: INT_MIN / -1 (2^31) is out of range; DivTruncLowLanes: lanes 2 and 3 give 0.
int32_t DivisionNumerators[2][4] = {{INT32_MIN, INT32_MAX, -7, 7}, {-32769, 32769, 5, 5}};
int16_t DivisionDivisors[2] = {-1, 2};

namespace {

int failures = 0;

void Expect(int32_t got, int32_t want, const char* what, int row, int lane) {
  if (got == want) return;
  std::printf("%s row %d lane %d: %d, SSE2 gives %d\n", what, row, lane, static_cast<int>(got), static_cast<int>(want));
  ++failures;
}

void CheckTruncation() {
  int row = 0;
  for (const TruncCase& c : TruncCases) {
    int32_t lanes[4];
    simd::StoreS32(lanes, simd::TruncDoublesToS32(simd::LoadF64(c.in)));
    Expect(lanes[0], c.out[0], "TruncDoublesToS32", row, 0);
    Expect(lanes[1], c.out[1], "TruncDoublesToS32", row, 1);
    Expect(lanes[2], 0, "TruncDoublesToS32", row, 2);
    Expect(lanes[3], 0, "TruncDoublesToS32", row, 3);
    ++row;
  }
}

void CheckRounding() {
  int row = 0;
  for (const RoundCase& c : RoundCases) {
    int32_t lanes[4];
    simd::StoreS32(lanes, simd::RoundToS32(simd::LoadF32(c.in)));
    for (int k = 0; k < 4; ++k) {
      Expect(lanes[k], c.out[k], "RoundToS32", row, k);
      Expect(simd::RoundToS32(c.in[k]), c.out[k], "RoundToS32 (one float)", row, k);
    }
    ++row;
  }
  row = 0;
  for (const RoundDoubleCase& c : RoundDoubleCases) {
    Expect(RoundToInt32(c.in), c.toInt32, "RoundToInt32", row, 0);
    Expect(To16(c.in), c.to16, "To16", row, 0);
    ++row;
  }
}

// The slope divisions built on the truncation.
void CheckDivisions() {
  int32_t lanes[4];
  simd::StoreS32(lanes, simd::DivTruncLanes(simd::LoadS32(DivisionNumerators[0]), DivisionDivisors[0]));
  const int32_t byMinusOne[4] = {Indefinite, -INT32_MAX, 7, -7};
  for (int k = 0; k < 4; ++k) Expect(lanes[k], byMinusOne[k], "DivTruncLanes", 0, k);
  simd::StoreS32(lanes, simd::DivTruncLowLanes(simd::LoadS32(DivisionNumerators[1]), DivisionDivisors[1]));
  const int32_t low[4] = {-16384, 16384, 0, 0};
  for (int k = 0; k < 4; ++k) Expect(lanes[k], low[k], "DivTruncLowLanes", 0, k);
  // The one-at-a-time division: the integer division's quotient for every 16-bit divisor at the numerators
  // nearest to a wrong truncation, INT_MIN / -1 wrapping to INT_MIN and x / 0 giving 0.
  for (int32_t den = -32768; den <= 32767; ++den) {
    const int32_t d = den < 0 ? -den : den;
    const int32_t top = d == 0 ? 0 : INT32_MAX / d * d;
    const int32_t nums[] = {INT32_MAX, INT32_MIN, INT32_MIN + 1, top, top - 1, -top, 1 - top, d, d - 1, -d, 1 - d, 0};
    for (int32_t num : nums) Expect(DivTrunc16(num, static_cast<int16_t>(den)), DivTrunc(num, den), "DivTrunc16", num, den);
    if (den == 0) continue;  // the lanes are never given a zero divisor
    for (int first = 0; first < 12; first += 4) {
      int32_t quotients[4];
      simd::StoreS32(quotients, simd::DivTruncLanes(simd::LoadS32(nums + first), static_cast<int16_t>(den)));
      for (int k = 0; k < 4; ++k) Expect(quotients[k], DivTrunc(nums[first + k], den), "DivTruncLanes", den, first + k);
      simd::StoreS32(quotients, simd::DivTruncLowLanes(simd::LoadS32(nums + first), static_cast<int16_t>(den)));
      for (int k = 0; k < 4; ++k) {
        Expect(quotients[k], k < 2 ? DivTrunc(nums[first + k], den) : 0, "DivTruncLowLanes", den, first + k);
      }
    }
  }
}

// The lane products wrap as WrapMul does, signs and carries past bit 31 included.
int32_t ProductLanes[4] = {INT32_MIN, INT32_MAX, -65537, 123456789};
int32_t ProductFactors[] = {0, 1, -1, 65536, -65535, INT32_MIN, 987654321};

void CheckProducts() {
  int row = 0;
  for (int32_t f : ProductFactors) {
    int32_t lanes[4];
    simd::StoreS32(lanes, simd::MulLanes(simd::LoadS32(ProductLanes), f));
    for (int k = 0; k < 4; ++k) Expect(lanes[k], WrapMul(ProductLanes[k], f), "MulLanes", row, k);
    for (int r = 0; r < 4; ++r) {  // each value in lane 0 once, the others beside it
      const int32_t* p = ProductLanes;
      const simd::VecS32 a = simd::SetS32(p[r], p[(r + 1) % 4], p[(r + 2) % 4], p[(r + 3) % 4]);
      simd::StoreS32(lanes, simd::SplatLowProduct(a, f));
      for (int k = 0; k < 4; ++k) Expect(lanes[k], WrapMul(p[r], f), "SplatLowProduct", row, k);
    }
    ++row;
  }
}


void ExpectLanes(simd::VecS32 got, const int32_t (&want)[4], const char* what, int row) {
  int32_t lanes[4];
  simd::StoreS32(lanes, got);
  for (int k = 0; k < 4; ++k) Expect(lanes[k], want[k], what, row, k);
}

// Wrapping sums, the three shifts and the lane moves.
int32_t EdgeLanes[4] = {INT32_MIN, -1, INT32_MAX, 0x12345678};

void CheckIntegerLanes() {
  const simd::VecS32 a = simd::LoadS32(EdgeLanes);
  const simd::VecS32 one = simd::SplatS32(1);
  ExpectLanes(a + one, {INT32_MIN + 1, 0, INT32_MIN, 0x12345679}, "operator+", 0);
  ExpectLanes(a - one, {INT32_MAX, -2, INT32_MAX - 1, 0x12345677}, "operator-", 0);
  ExpectLanes(a & simd::SplatS32(0x0F0F0F0F), {0, 0x0F0F0F0F, 0x0F0F0F0F, 0x02040608}, "operator&", 0);
  ExpectLanes(simd::ShiftLeft(a, 1), {0, -2, -2, 0x2468ACF0}, "ShiftLeft", 1);
  ExpectLanes(simd::ShiftLeft(a, 31), {0, INT32_MIN, INT32_MIN, 0}, "ShiftLeft", 31);
  ExpectLanes(simd::ShiftRightLogical(a, 1), {0x40000000, INT32_MAX, 0x3FFFFFFF, 0x091A2B3C}, "ShiftRightLogical", 1);
  ExpectLanes(simd::ShiftRightLogical(a, 31), {1, 1, 0, 0}, "ShiftRightLogical", 31);
  ExpectLanes(simd::ShiftRightArithmetic(a, 1), {-0x40000000, -1, 0x3FFFFFFF, 0x091A2B3C}, "ShiftRightArithmetic", 1);
  ExpectLanes(simd::ShiftRightArithmetic(a, 31), {-1, -1, 0, 0}, "ShiftRightArithmetic", 31);
  Expect(simd::LowLane(a), INT32_MIN, "LowLane", 0, 0);
  ExpectLanes(simd::InLowLane(-5), {-5, 0, 0, 0}, "InLowLane", 0);
  ExpectLanes(simd::SetS32(1, 2, 3, 4), {1, 2, 3, 4}, "SetS32", 0);
  ExpectLanes(simd::Ramp(INT32_MAX - 1, 1), {INT32_MAX - 1, INT32_MAX, INT32_MIN, INT32_MIN + 1}, "Ramp", 0);
  ExpectLanes(simd::Ramp(0, INT32_MIN), {0, INT32_MIN, 0, INT32_MIN}, "Ramp", 1);
  const uint32_t cells[4] = {7u, 0xFFFFFFFFu, 0x80000000u, 3u};
  const uint32_t* const at[4] = {cells + 3, cells + 1, cells + 2, cells};
  ExpectLanes(simd::GatherS32(at), {3, -1, INT32_MIN, 7}, "GatherS32", 0);
  simd::VecS32 lanes[4], steps[4];
  simd::RampsOf(simd::SetS32(0, INT32_MAX, -8, 100), simd::SetS32(1, 1, -3, 0x40000000), lanes, steps);
  ExpectLanes(lanes[1], {INT32_MAX, INT32_MIN, INT32_MIN + 1, INT32_MIN + 2}, "RampsOf lanes", 1);
  ExpectLanes(lanes[2], {-8, -11, -14, -17}, "RampsOf lanes", 2);
  ExpectLanes(steps[3], {0, 0, 0, 0}, "RampsOf steps", 3);  // 4 x 2^30 wraps to 0
  ExpectLanes(steps[2], {-12, -12, -12, -12}, "RampsOf steps", 2);
}

// Float lanes: int-to-float rounding (ties to even past 2^24), comparisons with NaN and signed zeros, masks.
const float ZeroF = 0.0f;

void CheckFloatLanesAndMasks() {
  const simd::VecF32 f = simd::ToF32(simd::SetS32(16777217, 16777219, -16777217, INT32_MIN));
  const uint32_t toF32[4] = {0x4B800000u, 0x4B800002u, 0xCB800000u, 0xCF000000u};
  for (int k = 0; k < 4; ++k) Expect(static_cast<int32_t>(FloatToBits(simd::Lane(f, k))), static_cast<int32_t>(toF32[k]), "ToF32", 0, k);
  const simd::VecF32 third = simd::SplatF32(1.0f) / simd::SplatF32(3.0f);
  Expect(static_cast<int32_t>(FloatToBits(simd::Lane(third, 2))), 0x3EAAAAAB, "operator/", 0, 2);
  const simd::VecF32 sum = simd::SplatF32(16777216.0f) + simd::LaneIndices();  // 2^24 + 1 ties to even
  const float sums[4] = {16777216.0f, 16777216.0f, 16777218.0f, 16777220.0f};
  for (int k = 0; k < 4; ++k) Expect(static_cast<int32_t>(FloatToBits(simd::Lane(sum, k))), static_cast<int32_t>(FloatToBits(sums[k])), "operator+ (float)", 0, k);
  const float left[4] = {NanF, -ZeroF, -1.0f, 1.0f}, right[4] = {1.0f, ZeroF, NanF, InfF};
  const simd::Mask4 lessF = simd::LessThan(simd::LoadF32(left), simd::LoadF32(right));
  Expect(simd::LaneBits(lessF), 0x8, "LessThan (float)", 0, 0);
  const simd::Mask4 lessS = simd::LessThan(simd::LoadS32(EdgeLanes), simd::SetS32(0, -1, INT32_MIN, INT32_MAX));
  Expect(simd::LaneBits(lessS), 0x9, "LessThan (int)", 0, 0);
  Expect(simd::Any(lessS & simd::FirstLanes(0)), 0, "Any", 0, 0);
  Expect(simd::Any(lessS & simd::FirstLanes(1)), 1, "Any", 1, 0);
  Expect(simd::None(lessS & simd::FirstLanes(0)), 1, "None", 0, 0);
  Expect(simd::None(lessS & simd::FirstLanes(1)), 0, "None", 1, 0);
  Expect(simd::All(lessS), 0, "All", 0, 0);
  Expect(simd::All(simd::FirstLanes(3)), 0, "All", 1, 0);
  Expect(simd::All(simd::FirstLanes(4)), 1, "All", 2, 0);
  const simd::VecS32 below6 = simd::SetS32(-1, INT32_MIN, 0, 5);
  Expect(simd::All(simd::LessThan(below6, simd::SplatS32(6))), 1, "All", 3, 0);
  Expect(simd::All(simd::LessThan(below6, simd::SplatS32(5))), 0, "All", 4, 0);
  const int32_t firstLanes[][2] = {{-1, 0x0}, {0, 0x0}, {2, 0x3}, {4, 0xF}, {5, 0xF}};
  for (const auto& c : firstLanes) Expect(simd::LaneBits(simd::FirstLanes(c[0])), c[1], "FirstLanes", c[0], 0);
  ExpectLanes(simd::Select(lessS, simd::SplatS32(1), simd::SplatS32(2)), {1, 2, 2, 1}, "Select", 0);
}

// The packs: 24.8 channels to bytes, 32-bit lanes to signed 16 bits, 16-bit lanes to unsigned bytes.
void CheckPacks() {
  const simd::VecS32 blue = simd::SetS32(-1, 255 * 256 + 255, 256 * 256, INT32_MAX);
  const simd::VecS32 green = simd::SetS32(INT32_MIN, 128 * 256, 0, 1 * 256);
  const simd::VecS32 red = simd::SetS32(300 * 256, 255, -256, 70000 * 256);
  ExpectLanes(simd::PackClampedChannels(blue, green, red),
              {static_cast<int32_t>(0xFFFF0000u), static_cast<int32_t>(0xFF0080FFu), static_cast<int32_t>(0xFF0000FFu),
               static_cast<int32_t>(0xFFFF01FFu)},
              "PackClampedChannels", 0);
  const simd::Vec16 s16 = simd::PackToS16(simd::SetS32(32767, 32768, -32768, -32769), simd::SetS32(INT32_MIN, INT32_MAX, 255, -1));
  // Bytes of -1, 256 and 255 in 16-bit lanes saturate to 0, 255, 255; the others to 0 or 255.
  ExpectLanes(simd::PackToBytes(s16, simd::SetS16(-1, 256, 255, 1, 0, 128, -32768, 32767)),
              {static_cast<int32_t>(0x0000FFFFu), static_cast<int32_t>(0x00FFFF00u), static_cast<int32_t>(0x01FFFF00u),
               static_cast<int32_t>(0xFF008000u)},
              "PackToS16 and PackToBytes", 0);
  const simd::VecS32 pixels = simd::SetS32(static_cast<int32_t>(0xFF00FF01u), 0x7F80017F, 0, -1);
  const simd::Vec16 low = simd::WidenLowBytes(pixels), high = simd::WidenHighBytes(pixels);
  // The low 16 bits of each product, a logical shift, a signed clamp, packed back: x86 byte order.
  const simd::Vec16 product = simd::MultiplyLow16(low, simd::SetS16(-1, 300, 2, 257, 255, 255, 255, 255));
  ExpectLanes(simd::PackToBytes(simd::ShiftRightLogical(product, 8) | simd::SetS16(0, 0, 0, 0, 0, 0, 0, 0),
                                simd::Clamp16(high, simd::SetS16(1, 1, 1, 1, 10, 10, 10, 10),
                                              simd::SetS16(200, 200, 200, 200, 100, 100, 100, 100))),
              {static_cast<int32_t>(0xFF002AFFu), 0x7E7F007E, 0x01010101, 0x64646464},
              "WidenLowBytes, MultiplyLow16, ShiftRightLogical, Clamp16", 0);
  // 16-bit sums wrap (a saturating add would leave 32767 and -32768 where 0 and 255 come out).
  const simd::Vec16 sum =
      simd::SetS16(32767, -1, 255, 1, -32768, 100, 0, 200) + simd::SetS16(1, 1, 1, 0, -1, -100, 0, 55);
  ExpectLanes(simd::PackToBytes(sum, sum),
              {0x01FF0000, static_cast<int32_t>(0xFF0000FFu), 0x01FF0000, static_cast<int32_t>(0xFF0000FFu)},
              "16-bit +", 0);
}

// 16-bit differences and masks wrap, the halves interleave, the pair products are signed and their sums wrap;
// BitsOf shows 16-bit lane 2k in the low half of 32-bit lane k.
void CheckSixteenBitLanes() {
  const simd::Vec16 x = simd::SetS16(-32768, 0, 255, 1, 100, -1, 7, 32767);
  const simd::Vec16 y = simd::SetS16(1, 1, 256, 1, -100, -1, 8, -1);
  ExpectLanes(simd::BitsOf(x - y),
              {static_cast<int32_t>(0xFFFF7FFFu), 0x0000FFFF, 0x000000C8, static_cast<int32_t>(0x8000FFFFu)},
              "16-bit -, BitsOf", 0);
  ExpectLanes(simd::BitsOf(x & simd::SplatS16(0xFF)), {0, 0x000100FF, 0x00FF0064, 0x00FF0007}, "16-bit &, SplatS16", 0);
  ExpectLanes(simd::BitsOf(simd::InterleaveHalves(x)),
              {0x00648000, static_cast<int32_t>(0xFFFF0000u), 0x000700FF, 0x7FFF0001}, "InterleaveHalves", 0);
  ExpectLanes(simd::MultiplyAddPairs(x, y), {-32768, 65281, -9999, -32711}, "MultiplyAddPairs", 0);
  ExpectLanes(simd::MultiplyAddPairs(simd::SplatS16(-32768), simd::SplatS16(-32768)),
              {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN}, "MultiplyAddPairs", 1);  // 2^31 wraps
  // WordsOf: the low half of 32-bit lane k is 16-bit lane 2k; the sums show each half on its own.
  ExpectLanes(simd::BitsOf(simd::WordsOf(simd::SetS32(0x0001FFFF, static_cast<int32_t>(0x80007FFFu), -1, 0x00FF0100)) +
                           simd::SplatS16(1)),
              {0x00020000, static_cast<int32_t>(0x80018000u), 0, 0x01000101}, "WordsOf", 0);
}

// The map builders' lanes: the rounding to a channel byte, the lit test, the texel merges and the sums.
void CheckMapLanes() {
  using namespace maplanes;
  const double values[][2] = {{254.5, 255.5}, {-1.0, 32767.5}, {NanD, -32768.5}, {-0.4999999, 32767.4}};
  const int32_t bytes[][2] = {{254, 0}, {0xFF, 0}, {0, 0}, {0, 0xFF}};
  const Mask2 all = OpenUnitInterval(SplatF64(0.5));
  int row = 0;
  for (const auto& v : values) {
    alignas(16) const double in[2] = {v[0], v[1]};
    uint32_t out[4] = {9, 9, 9, 9};
    StoreFirstTwo(out, ChannelBytes(LoadAlignedF64(in), all));
    Expect(static_cast<int32_t>(out[0]), bytes[row][0], "ChannelBytes", row, 0);
    Expect(static_cast<int32_t>(out[1]), bytes[row][1], "ChannelBytes", row, 1);
    Expect(static_cast<int32_t>(out[2]), 9, "StoreFirstTwo", row, 2);
    ++row;
  }
  alignas(16) const double tests[][2] = {{NanD, 0.0}, {1.0, 0.5}, {-0.0, 0.9999999999999999}};
  const bool lit[][2] = {{true, false}, {false, true}, {false, true}};
  row = 0;
  for (const auto& t : tests) {
    const F64x2 x = LoadAlignedF64(t);
    const Mask2 m = OpenUnitInterval(x);
    uint32_t out[4];
    StoreFirstTwo(out, ChannelBytes(SplatF64(7.0), m));
    Expect(static_cast<int32_t>(out[0]), lit[row][0] ? 7 : 0, "OpenUnitInterval", row, 0);
    Expect(static_cast<int32_t>(out[1]), lit[row][1] ? 7 : 0, "OpenUnitInterval", row, 1);
    Expect(Any(m), lit[row][0] || lit[row][1], "Any (two lanes)", row, 0);
    ++row;
  }
  Expect(Any(OpenUnitInterval(SplatF64(2.0))), 0, "Any (two lanes)", row, 0);
  // z = -sqrt|x^2 + y^2 - 1| through a float: the operations one by one, each lane's bits.
  alignas(16) const double xs[2] = {0.3, -1.0};
  const F64x2 x = LoadAlignedF64(xs);
  const F64x2 z = ThroughFloat(Negate(Sqrt(Abs(((x * x) + SplatF64(0.25)) - SplatF64(1.0)))));
  const F64x2 q = (z / SplatF64(3.0)) * SplatF64(1e300) * SplatF64(1e10);
  alignas(16) double zs[2], qs[2];
  std::memcpy(zs, &z, sizeof zs);
  std::memcpy(qs, &q, sizeof qs);
  const double wantZ[2] = {static_cast<double>(static_cast<float>(-std::sqrt(std::fabs((0.3 * 0.3 + 0.25) - 1.0)))),
                           -0.5};
  for (int k = 0; k < 2; ++k) Expect(zs[k] == wantZ[k], 1, "F64x2 arithmetic", 0, k);
  Expect(qs[0] == -InfD && qs[1] == -InfD, 1, "F64x2 overflow", 0, 0);
  uint32_t merged[4];
  const uint32_t a[4] = {0x01FF7F80u, 0u, 0xFFFFFFFFu, 0x00800001u}, b[4] = {0xFF00807Fu, 0x80u, 0u, 0x01020304u};
  StoreTexels(merged, MaxBytes(LoadTexels(a), LoadTexels(b)) | ShiftLeft(SplatTexels(1), 31) | ZeroTexels());
  const uint32_t wantMerged[4] = {0xFFFF8080u, 0x80000080u, 0xFFFFFFFFu, 0x81800304u};
  for (int k = 0; k < 4; ++k) Expect(static_cast<int32_t>(merged[k]), static_cast<int32_t>(wantMerged[k]), "MaxBytes", 0, k);
  uint8_t heights[3][16];
  for (int k = 0; k < 16; ++k) {
    heights[0][k] = static_cast<uint8_t>(k == 0 ? 255 : k);
    heights[1][k] = static_cast<uint8_t>(k == 0 ? 255 : 16 * k);
    heights[2][k] = static_cast<uint8_t>(k == 0 ? 255 : 255 - k);
  }
  uint16_t sums[16];
  SumOfThree(heights[0], heights[1], heights[2], sums);
  for (int k = 0; k < 16; ++k) Expect(sums[k], k == 0 ? 765 : 255 + 16 * k, "SumOfThree", 0, k);
}

// The fade's byte lanes: the mean rounds up, the subtraction stops at 0.
void CheckByteLanes() {
  using namespace bytelanes;
  uint8_t a[16], b[16], out[16];
  for (int k = 0; k < 16; ++k) {
    a[k] = static_cast<uint8_t>(k * 17);
    b[k] = static_cast<uint8_t>(255 - k * 16);
  }
  StoreBytes(out, SubtractSaturated(MeanRoundedUp(LoadBytes(a), LoadBytes(b)), SplatBytes(128)));
  for (int k = 0; k < 16; ++k) {
    const int mean = (a[k] + b[k] + 1) / 2;
    Expect(out[k], mean > 128 ? mean - 128 : 0, "MeanRoundedUp, SubtractSaturated", 0, k);
  }
}

}  // namespace
}  // namespace kalvor

int main() {
  kalvor::CheckTruncation();
  kalvor::CheckRounding();
  kalvor::CheckDivisions();
  kalvor::CheckProducts();
  kalvor::CheckIntegerLanes();
  kalvor::CheckFloatLanesAndMasks();
  kalvor::CheckPacks();
  kalvor::CheckSixteenBitLanes();
  kalvor::CheckMapLanes();
  kalvor::CheckByteLanes();
  std::printf("%d differences from SSE2\n", kalvor::failures);
  return kalvor::failures == 0 ? 0 : 1;
}
