// Fixtures shared by the bump, double-texture and bump-texture triangle tests: maps, a bump map of equal or
// random heights, and the check that the grouped and the scalar forms of a span agree.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "support/test_frame.h"
#include "raster/mapped_test_support.h"
#include "raster/raster_types.h"
#include "raster/triangle_test_support.h"

namespace kalvor::testing {

// The map whose texels name their row and column, built once.
inline const std::vector<uint32_t>& Named() {
  static const std::vector<uint32_t> map = NamedMap();
  return map;
}

inline std::vector<uint32_t> Filled(uint32_t texel) { return std::vector<uint32_t>(MapTexels, texel); }

// Equal heights everywhere: no displacement.
inline std::vector<uint8_t> FlatBump() { return std::vector<uint8_t>(MapTexels, 100); }

// Heights 0 .. range-1.
inline std::vector<uint8_t> RandomBump(uint32_t seed, uint32_t range = 256) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> bump(MapTexels);
  for (uint8_t& h : bump) h = static_cast<uint8_t>(rng() % range);
  return bump;
}

// Random spans over random depth rows, short ones near the left edge and long ones clipped at either end:
// draw(rng, y, left, right, targets, scalar) draws one span with the form under test into `targets` and with
// its scalar-division form into `scalar`; both must leave the same bytes.
template <class DrawFn>
void ExpectSpanFormsMatch(uint32_t seed, DrawFn draw) {
  std::mt19937 rng(seed);
  TestTargets fast, scalar;
  int partlyHidden = 0;
  for (int n = 0; n < 400; ++n) {
    const int width = n < 90 ? n / 10 + 1 : static_cast<int>(rng() % 1500);
    const int left = n < 90 ? static_cast<int>(rng() % 40) - 4 : static_cast<int>(rng() % 1600) - 300;
    const int y = static_cast<int>(rng() % FrameHeight);
    for (int x = 0; x < FrameWidth; ++x) {
      fast.Depth(x, y) = scalar.Depth(x, y) = static_cast<int32_t>(rng() % 4000) + 254000;
      fast.Pixel(x, y) = scalar.Pixel(x, y) = 0x5A5A5A5Au;
    }
    draw(rng, static_cast<int16_t>(y), left, left + width, fast.Target(), scalar.Target());
    ASSERT_TRUE(RowsEqual(fast, scalar, y)) << "left " << left << " width " << width;
    const size_t drawn = fast.ChangedColumns(y, 0x5A5A5A5Au).size();
    partlyHidden += drawn > 0 && static_cast<int>(drawn) < width ? 1 : 0;
  }
  EXPECT_GT(partlyHidden, 50);  // the depth rows hide part of most spans
}

}  // namespace kalvor::testing
