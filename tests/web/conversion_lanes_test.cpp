// The lane conversions of simd.h against what the SSE2 instructions define: cvttpd2dq truncates, cvtps2dq
// rounds to nearest with ties to even, and both give the integer indefinite 0x80000000 for NaN and for every
// value whose result does not fit 32 bits. Built twice from this one table: natively, where the wrappers are
// the SSE2 instructions themselves (so the table is checked against the processor), and by emcc, where they
// are the WebAssembly forms (run in Node). A plain program, so that emcc needs no test library: it prints each
// difference and exits 1.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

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
    simd::StoreS32(lanes, simd::TruncDoublesToS32(_mm_loadu_pd(c.in)));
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
    ++row;
  }
}

}  // namespace
}  // namespace kalvor

int main() {
  kalvor::CheckTruncation();
  kalvor::CheckRounding();
  kalvor::CheckDivisions();
  kalvor::CheckProducts();
  std::printf("%d differences from SSE2\n", kalvor::failures);
  return kalvor::failures == 0 ? 0 : 1;
}
