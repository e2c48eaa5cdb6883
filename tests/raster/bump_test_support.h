// Fixtures shared by the mapped triangle tests of modes 4, 6, 7 and 8: maps, a bump map of equal or
// random heights and its slope table, and the check that the grouped and the scalar forms of a span agree.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "support/test_frame.h"
#include "raster/bump_slopes.h"
#include "raster/detail/span_forms.h"
#include "raster/double_texture_triangle.h"
#include "raster/gouraud_textured_triangle.h"
#include "raster/mapped_test_support.h"
#include "raster/raster_types.h"
#include "raster/span_choice.h"
#include "raster/triangle_test_support.h"

#if KALVOR_AVX2_SPANS
#include "raster/avx/mapped_spans_avx2.h"
#endif

namespace kalvor::testing {

// The map whose texels name their row and column, built once.
inline const std::vector<uint32_t>& Named() {
  static const std::vector<uint32_t> map = NamedMap();
  return map;
}

inline std::vector<uint32_t> Filled(uint32_t texel) { return std::vector<uint32_t>(MapTexels, texel); }

// Equal heights everywhere: no displacement.
inline std::vector<uint8_t> FlatBump() { return std::vector<uint8_t>(MapTexels, 100); }

// The slope table of `bump`: what the grouped forms read where the one-pixel references read the heights.
inline std::vector<uint32_t> SlopesOf(const std::vector<uint8_t>& bump) {
  std::vector<uint32_t> slopes(MapTexels);
  BuildBumpSlopes(bump.data(), slopes.data());
  return slopes;
}

// The slope table of equal heights.
inline std::vector<uint32_t> FlatSlopes() { return std::vector<uint32_t>(MapTexels, 0); }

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

// The bump and light coordinates (24.8) of one end of a bump span.
struct BumpEnds {
  int32_t u, v, s, t;
};

// Spans whose groups mix the cases of the bump look-up: neighbours that wrap (bump rows 0 and 511, columns 0
// and 511) beside ones that do not, light positions that leave the light map mid-group, coordinates far
// outside. Each is drawn over every width 1 .. 20 (the short spans drawn pixel by pixel, then one to five
// groups with every tail), unclipped, clipped at the left and clamped at the right edge, on an inner row and
// on the last (whose tail is drawn pixel by pixel), over depth cells that pass and fail at random:
// draw(y, a, b, left, right, fast, scalar) draws it with the grouped form into `fast` and with the
// one-pixel-at-a-time form into `scalar`; both must leave the same bytes.
template <class DrawFn>
void ExpectBumpSpanCasesMatch(DrawFn draw) {
  struct Case {
    const char* name;
    BumpEnds a, b;
  };
  constexpr int32_t Texel = 256;
  const Case cases[] = {
      {"inside both maps", {100 * Texel, 200 * Texel, 250 * Texel, 240 * Texel},
       {109 * Texel, 203 * Texel, 262 * Texel, 251 * Texel}},
      {"bump rows 511 then 0", {3 * Texel, 511 * Texel + 100, 300 * Texel, 300 * Texel},
       {5 * Texel, 512 * Texel + 200, 303 * Texel, 299 * Texel}},
      {"bump row 0 and columns 511 then 0", {511 * Texel + 60, 0, 200 * Texel, 220 * Texel},
       {513 * Texel, 255, 201 * Texel, 230 * Texel}},
      {"bump row 1 to row 0, column 0", {0, 2 * Texel - 1, 100 * Texel, 100 * Texel}, {Texel, -Texel, 90 * Texel, 110 * Texel}},
      {"light rows past 511", {40 * Texel, 40 * Texel, 505 * Texel, 100 * Texel}, {44 * Texel, 41 * Texel, 518 * Texel, 104 * Texel}},
      {"light columns from negative", {60 * Texel, 60 * Texel, 100 * Texel, -4 * Texel}, {61 * Texel, 66 * Texel, 104 * Texel, 6 * Texel}},
      {"far outside", {-1000, 0x7FFFFF00, -5, 0x40000000}, {INT32_MAX, INT32_MIN, 0x3FFFF, -70000}},
  };
  std::mt19937 rng(2027);
  TestTargets fast, scalar;
  int partlyHidden = 0;
  for (const Case& c : cases) {
    for (int y : {5, FrameHeight - 1}) {
      for (int width = 1; width <= 20; ++width) {
        for (int left : {0, 3, -2, FrameWidth - width + 3}) {
          SCOPED_TRACE(::testing::Message() << c.name << ", row " << y << ", left " << left << ", width " << width);
          for (int x = 0; x < FrameWidth; ++x) {
            fast.Depth(x, y) = scalar.Depth(x, y) = 4000 + static_cast<int32_t>(rng() % 2200);
            fast.Pixel(x, y) = scalar.Pixel(x, y) = 0x5A5A5A5Au;
          }
          draw(static_cast<int16_t>(y), c.a, c.b, left, left + width, fast.Target(), scalar.Target());
          ASSERT_TRUE(RowsEqual(fast, scalar, y));
          const size_t drawn = fast.ChangedColumns(y, 0x5A5A5A5Au).size();
          partlyHidden += drawn > 0 && static_cast<int>(drawn) < std::min(width, FrameWidth - left) ? 1 : 0;
        }
      }
    }
  }
  EXPECT_GT(partlyHidden, 200);  // most spans pass at some pixels and fail at others
}

// The lane forms of the bump (mode 4), Gouraud-textured (mode 6), double-texture (mode 7) and bump-texture
// (mode 8) spans and triangles:
// four lanes everywhere, eight where the AVX2 unit is linked and runs. Each must leave the bytes of the
// one-pixel-at-a-time form.
struct BumpLaneForms {
  using BumpSpanFn = void (*)(int16_t, BumpSpanEnd, BumpSpanEnd, const uint32_t*, const uint32_t*, const RasterTarget&);
  using BumpTextureSpanFn = void (*)(int16_t, BumpTextureSpanEnd, BumpTextureSpanEnd, const uint32_t*,
                                     const uint32_t*, const uint32_t*, const RasterTarget&);
  BumpSpanFn bumpSpan = nullptr;
  BumpTriangleFn bumpTriangle = nullptr;
  BumpTextureSpanFn bumpTextureSpan = nullptr;
  BumpTextureTriangleFn bumpTextureTriangle = nullptr;
  using DoubleTextureSpanFn = void (*)(int16_t, DoubleTextureSpanEnd, DoubleTextureSpanEnd, const uint32_t*,
                                       const uint32_t*, const RasterTarget&);
  DoubleTextureSpanFn doubleTextureSpan = nullptr;
  DoubleTextureTriangleFn doubleTextureTriangle = nullptr;
  using GouraudTexturedSpanFn = void (*)(int16_t, GouraudTexturedSpanEnd, GouraudTexturedSpanEnd, const uint32_t*,
                                         const RasterTarget&);
  GouraudTexturedSpanFn gouraudTexturedSpan = nullptr;
  GouraudTexturedTriangleFn gouraudTexturedTriangle = nullptr;
};

// The forms of `lanes` lanes; all null where they cannot run here. The triangles are the programs' own choice.
inline BumpLaneForms BumpLaneFormsOf(int lanes) {
  BumpLaneForms forms;
  if (lanes == 4) {
    forms.bumpSpan = DrawBumpSpan;
    forms.bumpTextureSpan = DrawBumpTextureSpan;
    forms.doubleTextureSpan = DrawDoubleTextureSpan;
    forms.gouraudTexturedSpan = DrawGouraudTexturedSpan;
#if KALVOR_AVX2_SPANS
  } else if (lanes == 8 && WideMapSpansAvailable()) {
    forms.bumpSpan = avx2::DrawBumpSpan8;
    forms.bumpTextureSpan = avx2::DrawBumpTextureSpan8;
    forms.doubleTextureSpan = avx2::DrawDoubleTextureSpan8;
    forms.gouraudTexturedSpan = avx2::DrawGouraudTexturedSpan8;
#endif
  } else {
    return {};
  }
  MappedTrianglesOf(lanes).GiveTo(forms);
  return forms;
}

// A table of span forms, with the eight-lane one after them where it runs (`eight` not null).
template <class SpanFn>
std::vector<std::pair<const char*, SpanFn>> WithEightLanes(std::vector<std::pair<const char*, SpanFn>> forms,
                                                           SpanFn eight) {
  if (eight != nullptr) forms.emplace_back("eight lanes", eight);
  return forms;
}

// Tests run once per lane form (the parameter: 4 or 8 lanes); the eight-lane run skips where it cannot run.
class BumpLanesTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    forms_ = BumpLaneFormsOf(GetParam());
    if (forms_.bumpSpan == nullptr) GTEST_SKIP() << "no eight-lane map forms here (they need AVX2)";
  }
  BumpLaneForms forms_;
};

inline std::string LanesName(const ::testing::TestParamInfo<int>& info) {
  return info.param == 8 ? "EightLanes" : "FourLanes";
}

}  // namespace kalvor::testing
