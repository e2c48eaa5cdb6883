/*
 * Checks flat-coloured spans and triangles whose depth is a float kept as raw bits in the integer
 * depth cells. Span tests run the grouped four- and eight-lane forms and their one-pixel-at-a-time
 * counterparts through one function signature, leaving out the eight-lane form where it cannot
 * run. Lane count is part of the expected result, because each grouping adds the depth slope in a
 * different order and so rounds differently. A grouped form is therefore compared bit for bit only
 * with a scalar form of the same width. Triangle tests pass in the span filler and check coverage,
 * early rejection and the walk down the edges.
 */
#include "support/test_frame.h"
#include "raster/float_depth_triangle.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "raster/detail/span_forms.h"
#include "raster/span_choice.h"
#include "raster/triangle_test_support.h"

namespace kalvor {
namespace {

using testing::CellFloat;
using testing::ColumnRange;
using testing::FloatCell;
using testing::Point;
using testing::TestTargets;

// Alpha is 0 here on purpose: drawn pixels are expected as 0xFF00FF00, so the span has to force
// them opaque.
constexpr uint32_t Green = 0x0000FF00u;
const int32_t FloatClear = FloatCell(6000.1f);

// The eight-lane span where it runs (call only when HasAvx()).
bool HasAvx() { return WideSpanAvailable(); }
// The row function is looked up on each call, not when the table below is built, so the table can
// name this form on a machine that cannot run it.
void Wide8(int16_t y, int16_t xl, float zl, int16_t xs, float zs, uint32_t c, const RasterTarget& t) {
  FloatDepthRowOf(8)(y, xl, zl, xs, zs, c, t);
}

// Fixes the lane count so that the scalar form fits the common signature; the count still matters
// one pixel at a time, since it selects the order of the depth additions.
void Scalar4(int16_t y, int16_t xl, float zl, int16_t xs, float zs, uint32_t c, const RasterTarget& t) {
  DrawFloatDepthSpanScalar(4, y, xl, zl, xs, zs, c, t);
}
void Scalar8(int16_t y, int16_t xl, float zl, int16_t xs, float zs, uint32_t c, const RasterTarget& t) {
  DrawFloatDepthSpanScalar(8, y, xl, zl, xs, zs, c, t);
}

// lanes picks the depth rule a form must follow, and needsAvx makes the loops pass over a form
// that cannot run here.
struct SpanForm {
  const char* name;
  FloatDepthSpanFn fn;
  int lanes;
  bool needsAvx;
};
const SpanForm Forms[] = {
    {"sse2 groups of four", DrawFloatDepthSpan4, 4, false},
    {"scalar four-lane", Scalar4, 4, false},
    {"avx groups of eight", Wide8, 8, true},
    {"scalar eight-lane", Scalar8, 8, false},
};

TEST(FloatDepthSpanTest, ClipFromMinusEightToEight) {
  for (const SpanForm& f : Forms) {
    if (f.needsAvx && !HasAvx()) continue;
    SCOPED_TRACE(f.name);
    TestTargets t(FloatClear);
    // The slope is (1016 - 1000) / 16 = 1 and column 0 lies 8 steps from the unclipped left end,
    // so it holds 1008. These values are exact in float, which lets one expectation serve both
    // widths.
    f.fn(4, -8, 1000.0f, 8, 1016.0f, Green, t.Target());
    EXPECT_EQ(t.ChangedColumns(4), ColumnRange(0, 7));
    for (int x = 0; x < 8; ++x) EXPECT_EQ(CellFloat(t.Depth(x, 4)), 1008.0f + x) << "column " << x;
    EXPECT_EQ(t.Pixel(0, 4), 0xFF00FF00u);
  }
}

TEST(FloatDepthSpanTest, ColumnsRowsAndExclusiveEnds) {
  const std::vector<testing::SpanColumnCase> cases = testing::SpanColumnCases();
  for (const SpanForm& f : Forms) {
    if (f.needsAvx && !HasAvx()) continue;
    for (const testing::SpanColumnCase& c : cases) {
      SCOPED_TRACE(::testing::Message() << f.name << " row " << c.y << " " << c.xLong << ".." << c.xShort);
      TestTargets t(FloatClear);
      // Both end depths are far below the clear value, so the depth test hides nothing and the
      // changed columns show coverage alone.
      f.fn(static_cast<int16_t>(c.y), static_cast<int16_t>(c.xLong), 10.0f, static_cast<int16_t>(c.xShort), 20.0f,
           Green, t.Target());
      EXPECT_EQ(t.ChangedColumns(c.y), c.columns);
    }
    TestTargets t(FloatClear);
    f.fn(-1, 0, 10.0f, 100, 10.0f, Green, t.Target());
    f.fn(675, 0, 10.0f, 100, 10.0f, Green, t.Target());
    EXPECT_FALSE(t.AnyPixelChanged());
    EXPECT_TRUE(t.GuardsIntact());
  }
}

TEST(FloatDepthSpanTest, EqualDepthKeepsPixelAndClearValueAccepts) {
  for (const SpanForm& f : Forms) {
    if (f.needsAvx && !HasAvx()) continue;
    SCOPED_TRACE(f.name);
    // Eleven pixels of depth 0: one group and singles in either width.
    TestTargets t(FloatClear);
    // Columns 0 to 7 are two groups of four or one of eight, and 8 to 10 are singles in both
    // widths; column 2 thus tests the group path and column 9 the single path.
    t.Depth(2, 9) = FloatCell(0.0f);    // equal, in the first group
    t.Depth(9, 9) = FloatCell(-0.0f);   // -0 equals +0, a single pixel
    t.Depth(5, 9) = FloatCell(6000.0f);
    f.fn(9, 0, 0.0f, 11, 0.0f, Green, t.Target());
    std::vector<int> expected = ColumnRange(0, 10);
    // The higher index goes first: erasing column 2 before it would move column 9 to index 8.
    expected.erase(expected.begin() + 9);
    expected.erase(expected.begin() + 2);
    EXPECT_EQ(t.ChangedColumns(9), expected);
    // Compares bits, not float values: a wrongly accepted pixel would have stored +0, which equals
    // -0 as a number.
    EXPECT_EQ(t.Depth(9, 9), FloatCell(-0.0f));
    // The clear value 6000.1 takes 6000.1 - 1 ulp but not 6000.1 itself.
    TestTargets c(FloatClear);
    f.fn(1, 0, 6000.0996f, 1, 6000.0996f, Green, c.Target());
    f.fn(2, 0, 6000.1f, 1, 6000.1f, Green, c.Target());
    EXPECT_EQ(c.Pixel(0, 1), 0xFF00FF00u);
    EXPECT_EQ(c.Pixel(0, 2), 0u);
  }
}

// The lane formula with a slope that does not add up exactly: a 7-pixel span is one group of four and
// three singles taken from the next group's lanes with four lanes, and seven singles by repeated addition
// with eight; an 8-pixel span is two groups of four, or one group of eight.
TEST(FloatDepthSpanTest, LaneDepthsOfSevenAndEightPixels) {
  const float z = 1000.3f, zEnd7 = 1001.0f;
  // The difference is taken in double and narrowed once; a slope computed wholly in float could
  // differ in its last bit and spoil the exact comparisons.
  const float dz = static_cast<float>((static_cast<double>(zEnd7) - z) / 7);
  std::vector<float> four7(7), eight7(7);
  for (int k = 0; k < 4; ++k) four7[k] = z + static_cast<float>(k) * dz;
  // The second group adds four slopes in one step to the lanes of the first, so pixel 4 is z +
  // step4 and not the fourth result of adding dz in turn.
  const float step4 = (dz + dz) + (dz + dz);
  for (int k = 0; k < 3; ++k) four7[4 + k] = (z + static_cast<float>(k) * dz) + step4;
  float acc = z + 0.0f * dz;
  for (int k = 0; k < 7; ++k, acc = acc + dz) eight7[k] = acc;
  // If both rules gave the same floats, a form using the wrong one would still pass.
  ASSERT_NE(four7, eight7);  // the two rules really differ here

  for (const SpanForm& f : Forms) {
    if (f.needsAvx && !HasAvx()) continue;
    SCOPED_TRACE(f.name);
    TestTargets t(FloatClear);
    f.fn(0, 0, z, 7, zEnd7, Green, t.Target());
    const std::vector<float>& expected = f.lanes == 4 ? four7 : eight7;
    for (int x = 0; x < 7; ++x) EXPECT_EQ(CellFloat(t.Depth(x, 0)), expected[x]) << "column " << x;
  }
}

// Grouped spans against their one-pixel-at-a-time forms over random spans and random depth rows.
TEST(FloatDepthSpanTest, GroupedEqualsPixelByPixel) {
  const std::pair<FloatDepthSpanFn, FloatDepthSpanFn> pairs[] = {{DrawFloatDepthSpan4, Scalar4},
                                                                  {Wide8, Scalar8}};
  for (int p = 0; p < 2; ++p) {
    // The skip leaves the whole test, so the four-lane pair has to come first in the array.
    if (p == 1 && !HasAvx()) GTEST_SKIP() << "no eight-lane span here";
    std::mt19937 rng(99 + p);
    std::uniform_real_distribution<float> depth(900.0f, 1100.0f);
    TestTargets grouped(FloatClear), scalar(FloatClear);
    for (int n = 0; n < 400; ++n) {
      // The first 170 spans take widths 1 to 17, ten of each, near the left border: up to four
      // groups of four or two of eight, with every remainder. Later ones are 0 to 1499 wide and
      // may be clipped or lie off the screen.
      const int width = n < 170 ? n / 10 + 1 : static_cast<int>(rng() % 1500);
      const int left = n < 170 ? static_cast<int>(rng() % 40) - 4 : static_cast<int>(rng() % 1600) - 300;
      const float zl = depth(rng), zr = depth(rng);
      const int y = static_cast<int>(rng() % FrameHeight);
      for (int x = 0; x < FrameWidth; ++x) {
        // About one cell in eight is clear and accepts any span depth; the others share the span's
        // range, so groups often pass only in part.
        const float stored = rng() % 8 == 0 ? 6000.1f : depth(rng);
        grouped.Depth(x, y) = scalar.Depth(x, y) = FloatCell(stored);
        grouped.Pixel(x, y) = scalar.Pixel(x, y) = 0;
      }
      const bool swapEnds = rng() % 2;
      // Only the columns swap, while zl stays with the first end, so this reverses the depth slope
      // as well as the order of the ends.
      const int16_t xa = static_cast<int16_t>(swapEnds ? left + width : left);
      const int16_t xb = static_cast<int16_t>(swapEnds ? left : left + width);
      pairs[p].first(static_cast<int16_t>(y), xa, zl, xb, zr, 0x00102030u, grouped.Target());
      pairs[p].second(static_cast<int16_t>(y), xa, zl, xb, zr, 0x00102030u, scalar.Target());
      ASSERT_TRUE(testing::RowsEqual(grouped, scalar, y)) << "lanes " << 4 * (p + 1) << " left " << left
                                                          << " width " << width;
    }
  }
}

TEST(FloatDepthTriangleTest, FlatTopTriangleAndConstantDepth) {
  TestTargets t(FloatClear);
  // Equal corner depths give zero slopes, so 1033.7f must reach each pixel unchanged to the last
  // bit.
  DrawFloatDepthTriangle({{Point(0, 0), 1033.7f}, {Point(4, 0), 1033.7f}, {Point(0, 4), 1033.7f}}, Green, t.Target(),
                         FillFloatDepthSpan4);
  for (int y = 0; y < 4; ++y) EXPECT_EQ(t.ChangedColumns(y), ColumnRange(0, 3 - y)) << "row " << y;
  EXPECT_TRUE(t.ChangedColumns(4).empty());
  EXPECT_EQ(CellFloat(t.Depth(1, 1)), 1033.7f);
}

TEST(FloatDepthTriangleTest, BothSpanWidthsFillTheSamePixels) {
  if (!HasAvx()) GTEST_SKIP() << "no eight-lane span here";
  TestTargets four(FloatClear), eight(FloatClear);
  const ScreenPoint p[3] = {Point(100, 37), Point(431, 200), Point(17, 333)};
  DrawFloatDepthTriangle({{p[0], 900.0f}, {p[1], 1100.0f}, {p[2], 1020.0f}}, Green, four.Target(), FillFloatDepthSpan4);
  DrawFloatDepthTriangle({{p[0], 900.0f}, {p[1], 1100.0f}, {p[2], 1020.0f}}, Green, eight.Target(),
                         FloatDepthFillOf(8));
  // Compares the frame stores and not the whole targets, because the two widths may round depths
  // differently.
  EXPECT_EQ(four.FrameStore(), eight.FrameStore());
  // Two untouched frames would also be equal.
  EXPECT_TRUE(four.AnyPixelChanged());
}

TEST(FloatDepthTriangleTest, AllNegativeXOrYIsRejectedWithoutTouchingTargets) {
  // With null targets, reaching a pixel or depth cell would crash, so returning is the whole
  // check. The first triangle has only negative x, the second only negative y.
  const RasterTarget none{nullptr, nullptr};
  DrawFloatDepthTriangle({{Point(-1, 10), 1.0f}, {Point(-300, 500), 2.0f}, {Point(-2, 600), 3.0f}}, Green, none,
                         FillFloatDepthSpan4);
  DrawFloatDepthTriangle({{Point(10, -1), 1.0f}, {Point(500, -300), 2.0f}, {Point(600, -2), 3.0f}}, Green, none,
                         FillFloatDepthSpan4);
}

// Rows above the screen are skipped by repeated float additions: the depths must equal a row-by-row walk.
TEST(FloatDepthTriangleTest, HugeTrianglesEqualRowByRowWalk) {
  testing::ExpectHugeTrianglesMatchReference(5, FloatClear, [](std::mt19937& rng, const ScreenPoint(&p)[3],
                                                               RasterTarget fast, RasterTarget reference) {
    std::uniform_real_distribution<float> depth(-3000.0f, 3000.0f);
    const float z[3] = {depth(rng), depth(rng), depth(rng)};
    DrawFloatDepthTriangle({{p[0], z[0]}, {p[1], z[1]}, {p[2], z[2]}}, Green, fast, FillFloatDepthSpan4);
    // The callbacks give the edge slope, the step per row and the row drawing. The slope divides
    // in double before narrowing, and the rows use the four-lane scalar form to match the
    // four-lane filler above; eight lanes would round some depths differently.
    testing::ReferenceWalk(
        p, z, [](float a, float b, int16_t dy) { return static_cast<float>((static_cast<double>(b) - a) / dy); },
        [](float& a, float s) { a = a + s; },
        [&](int16_t y, int16_t xl, float zl, int16_t xs, float zs) { Scalar4(y, xl, zl, xs, zs, Green, reference); });
  });
}

}  // namespace
}  // namespace kalvor
