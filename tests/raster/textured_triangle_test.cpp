/*
 * Tests textured triangles and the spans they are filled with: which triangles are dropped, which
 * texel and depth each pixel gets, how clipping advances the values, and that a pixel is drawn
 * only when it is nearer than the stored depth. The span tests with fixed expectations run both
 * the grouped and the one-pixel-at-a-time form. The random tests then use the latter as the
 * reference, first for single spans and at the end for whole triangles walked row by row. Most
 * tests share one map whose texels name their own row and column, so a wrong fetch shows in the
 * pixel itself.
 */
#include "support/test_frame.h"
#include "raster/textured_triangle.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "common/fixed_point.h"
#include "raster/detail/span_forms.h"
#include "raster/mapped_test_support.h"
#include "raster/triangle_test_support.h"

namespace kalvor {
namespace {

using testing::ColumnRange;
using testing::Coord;
using testing::NamedTexel;
using testing::Point;
using testing::TestTargets;

// A span end with whole-texel coordinates and a whole depth, each given as 24.8.
TexturedSpanEnd End(int x, int32_t u, int32_t v, int32_t depth) { return {static_cast<int16_t>(x), u, v, depth}; }

// An end at texel (5, 5), which is not 0, so that every drawn pixel shows.
TexturedSpanEnd Plain(int x, int32_t depth) { return End(x, 5 * 256, 5 * 256, depth); }

using SpanFn = void (*)(int16_t, TexturedSpanEnd, TexturedSpanEnd, const uint32_t*, const RasterTarget&);
// Both forms share one signature, so a loop over this table holds them to the same fixed results.
// Comparing them only with each other would miss an error they have in common.
const std::pair<const char*, SpanFn> Forms[] = {{"groups of four", DrawTexturedSpan},
                                                {"one pixel at a time", DrawTexturedSpanScalar}};

// Built on the first call and kept until the program ends, so the data() pointers handed to the
// draw calls stay valid.
const std::vector<uint32_t>& Map() {
  static const std::vector<uint32_t> map = testing::NamedMap();
  return map;
}

// The limit holds for u and v alike: 511 is accepted and 512 drops the whole triangle, with no
// wrap into the next row. Coord keeps 16 bits of each value, so -1 is packed as 0xFFFF and must be
// refused as well.
TEST(TexturedTriangleTest, CoordinateOutsideTheMapDropsTheTriangle) {
  struct Case {
    const char* name;
    uint32_t c[3];
    bool draws;
  };
  const Case cases[] = {
      {"all inside", {Coord(0, 0), Coord(511, 0), Coord(0, 511)}, true},
      {"511 in every place", {Coord(511, 511), Coord(511, 511), Coord(511, 511)}, true},
      {"u 512 at the first corner", {Coord(512, 0), Coord(511, 0), Coord(0, 511)}, false},
      {"v 512 at the second corner", {Coord(0, 0), Coord(511, 512), Coord(0, 511)}, false},
      {"u 512 at the third corner", {Coord(0, 0), Coord(511, 0), Coord(512, 511)}, false},
      {"u -1", {Coord(0, 0), Coord(-1, 0), Coord(0, 511)}, false},
      {"v -1", {Coord(0, 0), Coord(10, 0), Coord(0, -1)}, false},
      {"v -32768", {Coord(0, -32768), Coord(10, 0), Coord(0, 5)}, false},
      {"u 32767", {Coord(0, 0), Coord(32767, 0), Coord(0, 5)}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestTargets t;
    DrawTexturedTriangle({{Point(100, 50), 10, c.c[0]}, {Point(400, 60), 10, c.c[1]}, {Point(150, 300), 10, c.c[2]}},
                         Map().data(), t.Target());
    EXPECT_EQ(t.AnyPixelChanged(), c.draws);
    EXPECT_TRUE(t.GuardsIntact());
  }
}

// With a null map and null targets, a single read or write would crash the test. The three
// triangles lie wholly left of the screen, lie wholly above it, and have no height, so each must
// be dropped before memory is touched.
TEST(TexturedTriangleTest, RejectedTrianglesTouchNothing) {
  const RasterTarget none{nullptr, nullptr};
  const uint32_t c = Coord(5, 5);
  DrawTexturedTriangle({{Point(-1, 10), 0, c}, {Point(-300, 500), 0, c}, {Point(-2, 600), 0, c}}, nullptr, none);
  DrawTexturedTriangle({{Point(10, -1), 0, c}, {Point(500, -300), 0, c}, {Point(600, -2), 0, c}}, nullptr, none);
  DrawTexturedTriangle({{Point(10, 5), 0, c}, {Point(500, 5), 0, c}, {Point(600, 5), 0, c}}, nullptr, none);  // one row
}

TEST(TexturedTriangleTest, OneCoordinateFillsWithOneTexelAndDepthTimes256) {
  TestTargets t;
  DrawTexturedTriangle({{Point(10, 10), 1000, Coord(77, 300)},
                        {Point(300, 40), 1000, Coord(77, 300)},
                        {Point(90, 250), 1000, Coord(77, 300)}},
                       Map().data(), t.Target());
  // Counting the drawn pixels keeps the loop from passing on an empty frame; the triangle covers
  // about 33600 pixels.
  int drawn = 0;
  for (int y = 0; y < FrameHeight; ++y) {
    for (int x : t.ChangedColumns(y)) {
      ASSERT_EQ(t.Pixel(x, y), NamedTexel(300, 77)) << x << "," << y;
      ASSERT_EQ(t.Depth(x, y), 256000) << x << "," << y;
      ++drawn;
    }
  }
  EXPECT_GT(drawn, 20000);
  EXPECT_TRUE(t.ChangedColumns(250).empty());  // the bottom row is not drawn
}

// Both triangles have the same depth everywhere, and an equal depth does not pass, so the second
// one must leave no texel (9, 9) behind.
TEST(TexturedTriangleTest, FirstOfTwoCoincidentTrianglesStays) {
  TestTargets t;
  const uint32_t* map = Map().data();
  DrawTexturedTriangle(
      {{Point(10, 10), 500, Coord(1, 1)}, {Point(200, 20), 500, Coord(1, 1)}, {Point(50, 150), 500, Coord(1, 1)}}, map,
      t.Target());
  DrawTexturedTriangle(
      {{Point(10, 10), 500, Coord(9, 9)}, {Point(200, 20), 500, Coord(9, 9)}, {Point(50, 150), 500, Coord(9, 9)}}, map,
      t.Target());
  for (int x : t.ChangedColumns(60)) ASSERT_EQ(t.Pixel(x, 60), NamedTexel(1, 1)) << x;
  EXPECT_FALSE(t.ChangedColumns(60).empty());
}

TEST(TexturedTriangleTest, EdgesCarryTruncatedCoordinateSlopes) {
  // Flat top (0,0)-(8,0) over (0,8), u 0 at the left corners and 100 at (8,0): the short edge's u slope is
  // (-100 x 256) / 8 = -3200 per row. Row 2: ends u 0 at x 0 and u 25600 - 6400 = 19200 at x 6, so the span
  // slope is 3200 and its pixels show columns 0, 12, 25, 37, 50, 62.
  TestTargets t;
  DrawTexturedTriangle({{Point(0, 0), 0, Coord(0, 5)}, {Point(8, 0), 0, Coord(100, 5)}, {Point(0, 8), 0, Coord(0, 5)}},
                       Map().data(), t.Target());
  EXPECT_EQ(t.ChangedColumns(2), ColumnRange(0, 5));
  // The fraction is dropped, not rounded: pixel 3 is at 3 x 3200 = 9600, which is 37.5 texels, and
  // shows column 37.
  const int columns[] = {0, 12, 25, 37, 50, 62};
  for (int x = 0; x < 6; ++x) EXPECT_EQ(t.Pixel(x, 2), NamedTexel(5, columns[x])) << "column " << x;
}

// The corners differ in u, v and depth, so an order that pairs a value with the wrong corner
// changes the picture.
TEST(TexturedTriangleTest, AllCornerOrdersFillTheSamePixels) {
  const MapCorner corners[3] = {{Point(100, 37), 900, Coord(3, 500)},
                                {Point(431, 200), 1100, Coord(511, 17)},
                                {Point(17, 333), 1020, Coord(250, 260)}};
  testing::ExpectAllCornerOrdersMatch(
      corners, 300, [](const auto& c, TestTargets& t) { DrawTexturedTriangle(c, Map().data(), t.Target()); });
}

TEST(TexturedSpanTest, TexelColumnsAlongTheSpan) {
  struct Case {
    const char* name;
    int xLong, xShort;
    int32_t uLong, uShort;
    std::vector<int> texelColumns;  // of the drawn pixels, from column max(left, 0)
  };
  // The step is the difference in u divided by the whole span width, truncated. For 256 over 3
  // pixels it is 85, so u takes 0, 85 and 170 and stays in column 0. In the falling case u goes
  // 2559, 2304, 2049, which is columns 9, 9, 8.
  const Case cases[] = {
      {"du 256", 0, 10, 0, 10 * 256, ColumnRange(0, 9)},
      {"du 256 given right to left", 10, 0, 10 * 256, 0, ColumnRange(0, 9)},
      {"du 85 truncated", 0, 3, 0, 256, {0, 0, 0}},
      // column 0 is 50 steps of 256 from the unclipped left end
      {"clipped by 50", -50, 50, 0, 100 * 256, ColumnRange(50, 99)},
      // -2559 / 10 truncates toward zero to -255
      {"falling u", 0, 10, 2559, 0, {9, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
  };
  for (const auto& [name, span] : Forms) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << name << ": " << c.name);
      TestTargets t;
      // v is the last fraction of row 40 at both ends, so rounding instead of truncating would
      // show row 41.
      span(6, End(c.xLong, c.uLong, 40 * 256 + 255, 0), End(c.xShort, c.uShort, 40 * 256 + 255, 0), Map().data(),
           t.Target());
      const int first = std::min(c.xLong, c.xShort) < 0 ? 0 : std::min(c.xLong, c.xShort);
      EXPECT_EQ(t.ChangedColumns(6), ColumnRange(first, first + static_cast<int>(c.texelColumns.size()) - 1));
      for (size_t i = 0; i < c.texelColumns.size(); ++i) {
        EXPECT_EQ(t.Pixel(first + static_cast<int>(i), 6), NamedTexel(40, c.texelColumns[i])) << "pixel " << i;
      }
    }
  }
}

TEST(TexturedSpanTest, ClipAdvancesRowAndDepthToo) {
  for (const auto& [name, span] : Forms) {
    SCOPED_TRACE(name);
    TestTargets t;
    // v from row 0 to row 100, depth from 0 to 100000 over -50 .. 50: dv = 256, dz = 1000.
    span(9, End(-50, 7 * 256, 0, 0), End(50, 7 * 256, 100 * 256, 100000), Map().data(), t.Target());
    // Column 0 is 50 steps in, so v is 50 x 256, row 50, and depth is 50 x 1000. Column 49 is step
    // 99, the last one, since the right end is exclusive.
    EXPECT_EQ(t.Pixel(0, 9), NamedTexel(50, 7));
    EXPECT_EQ(t.Depth(0, 9), 50000);
    EXPECT_EQ(t.Pixel(49, 9), NamedTexel(99, 7));
    EXPECT_EQ(t.Depth(49, 9), 99000);
  }
}

TEST(TexturedSpanTest, TexelWrittenWholeWithItsAlpha) {
  // Alpha 0x00, 0x5A and 0xFF texels, in a group and in the single pixels after it.
  std::vector<uint32_t> map(testing::MapTexels, 0);
  const uint32_t texels[] = {0x00123456u, 0x5A000001u, 0xFFFFFFFFu, 0x80808080u, 0x01FF00FFu, 0x7F000000u};
  for (int c = 0; c < 6; ++c) map[3 * 512 + c] = texels[c];
  for (const auto& [name, span] : Forms) {
    SCOPED_TRACE(name);
    // The non-zero fill shows that a texel with alpha 0 is still written, and that column 6, the
    // exclusive right end, is left alone.
    TestTargets t(testing::IntDepthClear, 0xDEADBEEFu);
    span(0, End(0, 0, 3 * 256, 0), End(6, 6 * 256, 3 * 256, 0), map.data(), t.Target());
    for (int x = 0; x < 6; ++x) EXPECT_EQ(t.Pixel(x, 0), texels[x]) << "column " << x;
    EXPECT_EQ(t.Pixel(6, 0), 0xDEADBEEFu);
  }
}

TEST(TexturedSpanTest, ColumnsAndRows) {
  const std::vector<testing::SpanColumnCase> cases = testing::SpanColumnCases();
  for (const auto& [name, span] : Forms) {
    for (const testing::SpanColumnCase& c : cases) {
      SCOPED_TRACE(::testing::Message() << name << " row " << c.y << " " << c.xLong << ".." << c.xShort);
      TestTargets t;
      span(static_cast<int16_t>(c.y), Plain(c.xLong, 0), Plain(c.xShort, 0), Map().data(), t.Target());
      EXPECT_EQ(t.ChangedColumns(c.y), c.columns);
      EXPECT_TRUE(t.GuardsIntact());
    }
    // Rows run from 0 to 674; a span on a row outside them must be dropped, down to the lowest
    // 16-bit value.
    TestTargets t;
    span(-1, Plain(0, 0), Plain(100, 0), Map().data(), t.Target());
    span(675, Plain(0, 0), Plain(100, 0), Map().data(), t.Target());
    span(-32768, Plain(0, 0), Plain(100, 0), Map().data(), t.Target());
    EXPECT_FALSE(t.AnyPixelChanged());
    EXPECT_TRUE(t.GuardsIntact());
  }
}

TEST(TexturedSpanTest, EqualDepthKeepsThePixelInGroupsAndSinglePixels) {
  for (const auto& [name, span] : Forms) {
    SCOPED_TRACE(name);
    TestTargets t;
    // The span has depth 256000 throughout and a pixel passes only if it is strictly nearer than
    // the stored value. Columns 2 and 5 tie and column 6 is nearer by one, which leaves 0, 1, 3
    // and 4.
    t.Depth(2, 4) = 256000;  // equal, inside the group
    t.Depth(5, 4) = 256000;  // equal, a single pixel
    t.Depth(6, 4) = 255999;  // nearer
    span(4, Plain(0, 256000), Plain(7, 256000), Map().data(), t.Target());
    EXPECT_EQ(t.ChangedColumns(4), (std::vector<int>{0, 1, 3, 4}));
    EXPECT_EQ(t.Depth(2, 4), 256000);
    EXPECT_EQ(t.Depth(6, 4), 255999);
  }
}

// A group or single pixel in which no depth passes neither reads the map nor writes the targets: with the
// map unreadable and both targets read-only, any such access faults.
TEST(TexturedSpanTest, HiddenPixelsReadNoTexelAndWriteNothing) {
  testing::PageBlock map(testing::MapTexels * sizeof(uint32_t));
  testing::PageBlock frame(FramePixels * sizeof(uint32_t)), depth(FramePixels * sizeof(int32_t));
  ASSERT_TRUE(map.Valid() && frame.Valid() && depth.Valid());
  // The depths must be filled in before Protect() makes the block read-only.
  std::fill(depth.As<int32_t>(), depth.As<int32_t>() + FramePixels, -1);  // nearer than any span below
  ASSERT_TRUE(map.Protect(PROT_NONE) && frame.Protect(PROT_READ) && depth.Protect(PROT_READ));
  const RasterTarget target{frame.As<uint32_t>(), depth.As<int32_t>()};
  for (const auto& [name, span] : Forms) {
    // Widths 1 to 9 give spans shorter than a group, and one or two whole groups with and without
    // pixels left over.
    for (int width = 1; width <= 9; ++width) span(3, End(0, 0, 0, 0), End(width, 0, 0, 0), map.As<uint32_t>(), target);
    // This span is cut at both screen edges on the last row. Its depth falls from 5000 towards 0
    // and never reaches the stored -1, so it is hidden as well.
    span(674, End(-40, 511 * 256, 0, 5000), End(1300, 0, 511 * 256, 0), map.As<uint32_t>(), target);
  }
  SUCCEED();
}

// Random spans over random depth rows: every grouped span gives the bytes of the one-pixel-at-a-time form,
// whichever pixels of each group pass.
TEST(TexturedSpanTest, GroupedEqualsPixelByPixel) {
  std::mt19937 rng(2024);
  auto coord = [&] { return static_cast<int32_t>(rng() % (512 * 256)); };
  // Stored depths and span ends come from the same range, 254000 to 257999, so passing and failing
  // pixels mix within a group.
  auto z = [&] { return static_cast<int32_t>(rng() % 4000) + 254000; };
  TestTargets grouped, scalar;
  int partlyHidden = 0;
  for (int n = 0; n < 500; ++n) {
    // The first 180 spans take widths 1 to 9, twenty of each (n = 45 gives width 3), near the left
    // edge. The rest are up to 1499 wide and may start off the screen on either side.
    const int width = n < 180 ? n / 20 + 1 : static_cast<int>(rng() % 1500);
    const int left = n < 180 ? static_cast<int>(rng() % 40) - 4 : static_cast<int>(rng() % 1600) - 300;
    const int y = static_cast<int>(rng() % FrameHeight);
    for (int x = 0; x < FrameWidth; ++x) {
      grouped.Depth(x, y) = scalar.Depth(x, y) = z();
      grouped.Pixel(x, y) = scalar.Pixel(x, y) = 0;
    }
    const TexturedSpanEnd a = End(left, coord(), coord(), z()), b = End(left + width, coord(), coord(), z());
    // Either end may be the left one, so both orders are drawn; the two forms get the same order
    // each time.
    const bool swapEnds = rng() % 2;
    DrawTexturedSpan(static_cast<int16_t>(y), swapEnds ? b : a, swapEnds ? a : b, Map().data(), grouped.Target());
    DrawTexturedSpanScalar(static_cast<int16_t>(y), swapEnds ? b : a, swapEnds ? a : b, Map().data(),
                           scalar.Target());
    ASSERT_TRUE(testing::RowsEqual(grouped, scalar, y)) << "left " << left << " width " << width;
    const size_t drawn = grouped.ChangedColumns(y).size();
    partlyHidden += drawn > 0 && static_cast<int>(drawn) < width ? 1 : 0;
  }
  EXPECT_GT(partlyHidden, 100);  // the depth rows hide part of most spans
}

// On the last row the one to three pixels after the groups cannot be a group of four (it would reach past the
// targets): they are single pixels, which must still equal the one-pixel-at-a-time form.
TEST(TexturedSpanTest, LastPixelsOfTheLastRowEqualPixelByPixel) {
  // The right end 1210 is cut at 1200, so the span has from 12 pixels down to 1, and every
  // remainder after groups of four occurs.
  for (int left = 1188; left <= 1199; ++left) {
    TestTargets grouped, scalar;
    // Every third column holds depth 0 and hides the span. Column 1199 is not one of them and
    // passes for each left, so something is drawn every time.
    for (int x = 0; x < FrameWidth; ++x) grouped.Depth(x, 674) = scalar.Depth(x, 674) = x % 3 == 0 ? 0 : 254000 + x;
    const TexturedSpanEnd a = End(left, 3 * 256, 7 * 256, 250000), b = End(1210, 40 * 256, 9 * 256, 260000);
    DrawTexturedSpan(674, a, b, Map().data(), grouped.Target());
    DrawTexturedSpanScalar(674, a, b, Map().data(), scalar.Target());
    EXPECT_TRUE(testing::RowsEqual(grouped, scalar, 674)) << "left " << left;
    EXPECT_FALSE(grouped.ChangedColumns(674).empty()) << "left " << left;
    EXPECT_TRUE(grouped.GuardsIntact());
  }
}

TEST(TexturedTriangleTest, HugeTrianglesEqualRowByRowWalk) {
  using Values = std::array<int32_t, 3>;  // u, v, depth, 24.8
  testing::ExpectHugeTrianglesMatchReference(
      29, testing::IntDepthClear,
      [](std::mt19937& rng, const ScreenPoint(&p)[3], RasterTarget fast, RasterTarget reference) {
        uint32_t c[3];
        int16_t z[3];
        Values v[3];
        for (int k = 0; k < 3; ++k) {
          // Both coordinates stay within 0 to 511, since a corner outside the map would drop the
          // triangle. The depth may be any 16-bit value.
          const int u = static_cast<int>(rng() % 512), w = static_cast<int>(rng() % 512);
          c[k] = Coord(u, w);
          z[k] = static_cast<int16_t>(static_cast<int32_t>(rng() % 65536) - 32768);
          // The triangle call takes whole values and scales them itself; the reference walk starts
          // from values already multiplied by 256.
          v[k] = {u * 256, w * 256, z[k] * 256};
        }
        DrawTexturedTriangle({{p[0], z[0], c[0]}, {p[1], z[1], c[1]}, {p[2], z[2], c[2]}}, Map().data(), fast);
        testing::ReferenceWalk(
            p, v,
            testing::TruncatedSteps<std::tuple_size_v<Values>>,
            testing::AddSteps<std::tuple_size_v<Values>>,
            [&](int16_t y, int16_t xl, const Values& l, int16_t xs, const Values& s) {
              // One scalar span per row, with the edge values the walk has reached at xl and xs,
              // gives the picture the fast triangle is held to.
              DrawTexturedSpanScalar(y, End(xl, l[0], l[1], l[2]), End(xs, s[0], s[1], s[2]), Map().data(),
                                     reference);
            });
      });
}

}  // namespace
}  // namespace kalvor
