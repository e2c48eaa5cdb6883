/*
 * Checks how spans and triangles with a colour and depth at each end or corner are painted, by
 * comparing drawn pixels with hand-worked bytes or with a slower painter. Span ends carry whole
 * colour channels but 24.8 depth, and several expected values depend on that difference. The
 * grouped span is compared with the one-pixel span on random rows, and the one-pixel span then
 * paints the reference picture for huge triangles. A change to the one-pixel span's rounding
 * therefore moves the reference for both comparisons.
 */
#include "support/test_frame.h"
#include "raster/gouraud_triangle.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "common/fixed_point.h"
#include "raster/detail/span_forms.h"
#include "raster/triangle_test_support.h"

namespace kalvor {
namespace {

using testing::ColumnRange;
using testing::Point;
using testing::Shade;
using testing::ShadeAt;
using testing::TestTargets;

// The colours go in as red, green, blue, while Shade lists blue first. Depth is passed on
// unscaled, so callers give 24.8 values: 256000 stands for depth 1000.
GouraudSpanEnd End(int x, int32_t depth, int red, int green, int blue) {
  return {static_cast<int16_t>(x), depth, static_cast<int16_t>(red), static_cast<int16_t>(green),
          static_cast<int16_t>(blue)};
}

uint32_t Blue(uint32_t p) { return p & 0xFF; }
uint32_t Red(uint32_t p) { return (p >> 16) & 0xFF; }

using SpanFn = void (*)(int16_t, GouraudSpanEnd, GouraudSpanEnd, const RasterTarget&);
// The hand-worked span tests run through both entries, so one set of expected values binds both
// forms to the same rounding.
const std::pair<const char*, SpanFn> Forms[] = {{"groups of four", DrawGouraudSpan},
                                                {"one pixel at a time", DrawGouraudSpanScalar}};

TEST(GouraudSpanTest, RedRampOver256Pixels) {
  for (const auto& [name, span] : Forms) {
    SCOPED_TRACE(name);
    TestTargets t;
    span(10, End(0, 0, 0, 0, 0), End(256, 0, 255, 0, 0), t.Target());
    // Over 256 columns the slope is 255 x 256 / 256 = 255, so column 128 holds (128 x 255) >> 8 =
    // 127. Red never reaches 255, because the right end's column is not drawn.
    for (int x = 0; x < 256; ++x) {
      ASSERT_EQ(t.Pixel(x, 10), 0xFF000000u | (255u * x / 256) << 16) << "column " << x;
    }
    EXPECT_EQ(t.Pixel(256, 10), 0u);
  }
}

TEST(GouraudSpanTest, LeftClipKeepsWholeChannels) {
  struct Case {
    const char* name;
    int blueLeft, blueRight;
    uint32_t column0, column1;
  };
  const Case cases[] = {
      // slope -85: the clip advance -85 >> 8 = -1 makes the start 0; column 1 at -85 is limited to 0.
      {"one down to zero", 1, 0, 0, 0},
      // slope -853: start 10 + (-853 >> 8) = 6 whole, so column 1 is (1536 - 853) >> 8 = 2 (3 if the clip kept
      // the fraction).
      {"ten down to zero", 10, 0, 6, 2},
      // slope 853: start 0 + 3 = 3, column 1 (768 + 853) >> 8 = 6.
      {"zero up to ten", 0, 10, 3, 6},
  };
  for (const auto& [name, span] : Forms) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << name << ": " << c.name);
      TestTargets t;
      // Starting at column -1 makes the clip skip exactly one step. The shift rounds down, so a
      // falling channel loses more than a rising one gains: -853 >> 8 is -4 but 853 >> 8 is 3,
      // giving starts of 10 - 4 = 6 and 0 + 3 = 3.
      span(3, End(-1, 0, 0, 0, c.blueLeft), End(2, 0, 0, 0, c.blueRight), t.Target());
      EXPECT_EQ(t.ChangedColumns(3), ColumnRange(0, 1));
      EXPECT_EQ(Blue(t.Pixel(0, 3)), c.column0);
      EXPECT_EQ(Blue(t.Pixel(1, 3)), c.column1);
    }
  }
}

TEST(GouraudSpanTest, ChannelBytesLimitedTo0To255) {
  for (const auto& [name, span] : Forms) {
    SCOPED_TRACE(name);
    TestTargets t;
    // Seven pixels (a group and singles) with ends outside 0..255: red 300, green -5, blue 255 (or 256).
    span(1, End(0, 0, 300, -5, 255), End(7, 0, 300, -5, 256), t.Target());
    // Blue climbs by 256 / 7 = 36 per column from 65280 to 65496, which is still 255 after the
    // shift. Red 300 needs more than eight bits, so without the limit its byte would be 44.
    for (int x = 0; x < 7; ++x) {
      EXPECT_EQ(t.Pixel(x, 1), 0xFFFF00FFu) << "column " << x;
    }
  }
}

TEST(GouraudSpanTest, DepthIs24_8AndEqualDepthKeepsPixel) {
  for (const auto& [name, span] : Forms) {
    SCOPED_TRACE(name);
    TestTargets t;
    t.Depth(2, 4) = 256000;   // equal, inside the group
    t.Depth(5, 4) = 256000;   // equal, a single pixel
    t.Depth(6, 4) = 255999;   // nearer
    span(4, End(0, 256000, 10, 20, 30), End(7, 256000, 10, 20, 30), t.Target());
    // A smaller depth is nearer and only a strictly nearer pixel is written. Columns 2 and 5 tie
    // and column 6 is already nearer, so all three keep their pixel while their neighbours are
    // drawn.
    EXPECT_EQ(t.ChangedColumns(4), (std::vector<int>{0, 1, 3, 4}));
    EXPECT_EQ(t.Depth(0, 4), 256000);
    EXPECT_EQ(t.Pixel(0, 4), 0xFF0A141Eu);
  }
}

TEST(GouraudSpanTest, ColumnsAndRows) {
  const std::vector<testing::SpanColumnCase> cases = testing::SpanColumnCases();
  for (const auto& [name, span] : Forms) {
    for (const testing::SpanColumnCase& c : cases) {
      SCOPED_TRACE(::testing::Message() << name << " row " << c.y << " " << c.xLong << ".." << c.xShort);
      TestTargets t;
      span(static_cast<int16_t>(c.y), End(c.xLong, 0, 9, 9, 9), End(c.xShort, 0, 9, 9, 9), t.Target());
      EXPECT_EQ(t.ChangedColumns(c.y), c.columns);
    }
    TestTargets t;
    // Rows -1 and 675 lie just outside the frame's rows 0 to 674, so the span has to drop them
    // before it forms an address.
    span(-1, End(0, 0, 9, 9, 9), End(100, 0, 9, 9, 9), t.Target());
    span(675, End(0, 0, 9, 9, 9), End(100, 0, 9, 9, 9), t.Target());
    EXPECT_FALSE(t.AnyPixelChanged());
    EXPECT_TRUE(t.GuardsIntact());
  }
}

TEST(GouraudSpanTest, GroupedEqualsPixelByPixel) {
  std::mt19937 rng(4321);
  // About one value in eight comes from the wider range and, independently, about one in eight is
  // lowered by 300. Channels thus run from -300 to 899 and reach both limits.
  auto channel = [&] { return static_cast<int>(rng() % 8 == 0 ? rng() % 900 : rng() % 256) - (rng() % 8 == 0 ? 300 : 0); };
  TestTargets grouped, scalar;
  for (int n = 0; n < 400; ++n) {
    // The first 90 rounds give widths 1 to 9 ten times each, near the left edge, to cover the
    // split between groups and single pixels. Later rounds use widths from 0 to 1499, which can
    // cross both screen edges.
    const int width = n < 90 ? n / 10 + 1 : static_cast<int>(rng() % 1500);
    const int left = n < 90 ? static_cast<int>(rng() % 40) - 4 : static_cast<int>(rng() % 1600) - 300;
    const int y = static_cast<int>(rng() % FrameHeight);
    // Both targets need the same starting row, or the comparison would report old differences. The
    // stored depths share the range of the span ends, so some pixels pass the depth test and
    // others fail.
    for (int x = 0; x < FrameWidth; ++x) {
      grouped.Depth(x, y) = scalar.Depth(x, y) = static_cast<int32_t>(rng() % 200000) + 200000;
      grouped.Pixel(x, y) = scalar.Pixel(x, y) = 0;
    }
    const GouraudSpanEnd a = End(left, static_cast<int32_t>(rng() % 200000) + 200000, channel(), channel(), channel());
    const GouraudSpanEnd b =
        End(left + width, static_cast<int32_t>(rng() % 200000) + 200000, channel(), channel(), channel());
    // The two ends may arrive in either order, and both forms must get the same order for the rows
    // to be comparable.
    const bool swapEnds = rng() % 2;
    DrawGouraudSpan(static_cast<int16_t>(y), swapEnds ? b : a, swapEnds ? a : b, grouped.Target());
    DrawGouraudSpanScalar(static_cast<int16_t>(y), swapEnds ? b : a, swapEnds ? a : b, scalar.Target());
    ASSERT_TRUE(testing::RowsEqual(grouped, scalar, y)) << "left " << left << " width " << width;
  }
}

TEST(GouraudTriangleTest, UniformCornersGiveUniformColour) {
  TestTargets t;
  const Shade g{200, 100, 50, 1000};
  DrawGouraudTriangle({ShadeAt(Point(10, 10), g), ShadeAt(Point(300, 40), g), ShadeAt(Point(90, 250), g)}, t.Target());
  int drawn = 0;
  for (int y = 0; y < FrameHeight; ++y) {
    for (int x : t.ChangedColumns(y)) {
      // Shade is blue, green, red, depth, so 200, 100, 50 becomes 0x3264C8 under an alpha of 0xFF.
      ASSERT_EQ(t.Pixel(x, y), 0xFF3264C8u) << x << "," << y;
      ASSERT_EQ(t.Depth(x, y), 256000);
      ++drawn;
    }
  }
  // The triangle covers about 33600 pixels. Without this bound the loops above would pass even if
  // nothing were drawn.
  EXPECT_GT(drawn, 20000);
}

TEST(GouraudTriangleTest, EdgesHandWholeChannelsToTheSpan) {
  // Flat top (0,0)-(4,0) over (0,4): the short edge runs from red 255 at (4,0) to red 0 at (0,4) with slope
  // -255 x 256 / 4 = -16320 per row. Row 1: ends red 0 at x 0 and red (65280 - 16320) >> 8 = 191 at x 3.
  TestTargets t;
  DrawGouraudTriangle({ShadeAt(Point(0, 0), Shade{0, 0, 0, 0}), ShadeAt(Point(4, 0), Shade{0, 0, 255, 0}),
                       ShadeAt(Point(0, 4), Shade{0, 0, 0, 0})},
                      t.Target());
  EXPECT_EQ(t.ChangedColumns(1), ColumnRange(0, 2));
  // Span slope (191 - 0) x 256 / 3 = 16298: red bytes 0, 63, 127.
  EXPECT_EQ(Red(t.Pixel(0, 1)), 0u);
  // One step of 16298 shifts down to 63, and two steps, 32596, to 127.
  EXPECT_EQ(Red(t.Pixel(1, 1)), 63u);
  EXPECT_EQ(Red(t.Pixel(2, 1)), 127u);
  // The lowest corner's row is left out, as the right end's column is in a span.
  EXPECT_TRUE(t.ChangedColumns(4).empty());
}

TEST(GouraudTriangleTest, AllCornerOrdersFillTheSamePixels) {
  const ShadeCorner corners[3] = {
      {Point(100, 37), 900, 255, 0, 10}, {Point(431, 200), 1100, 0, 255, 128}, {Point(17, 333), 1020, 40, 80, 255}};
  testing::ExpectAllCornerOrdersMatch(corners, 300,
                                      [](const auto& c, TestTargets& t) { DrawGouraudTriangle(c, t.Target()); });
}

TEST(GouraudTriangleTest, AllNegativeXOrYIsRejectedWithoutTouchingTargets) {
  const RasterTarget none{nullptr, nullptr};
  const Shade g{1, 2, 3, 4};
  // The target pointers are null, so any pixel access would be invalid. The first triangle has
  // usable rows and the second usable columns, so each depends on its own rejection test.
  DrawGouraudTriangle({ShadeAt(Point(-1, 10), g), ShadeAt(Point(-300, 500), g), ShadeAt(Point(-2, 600), g)}, none);
  DrawGouraudTriangle({ShadeAt(Point(10, -1), g), ShadeAt(Point(500, -300), g), ShadeAt(Point(600, -2), g)}, none);
}

TEST(GouraudTriangleTest, HugeTrianglesEqualRowByRowWalk) {
  using Values = std::array<int32_t, 4>;  // depth, blue, green, red, 24.8
  testing::ExpectHugeTrianglesMatchReference(
      17, testing::IntDepthClear,
      [](std::mt19937& rng, const ScreenPoint(&p)[3], RasterTarget fast, RasterTarget reference) {
        Shade g[3];
        Values v[3];
        for (int k = 0; k < 3; ++k) {
          g[k] = testing::RandomShade(rng);
          v[k] = {g[k].depth * 256, g[k].blue * 256, g[k].green * 256, g[k].red * 256};
        }
        DrawGouraudTriangle({ShadeAt(p[0], g[0]), ShadeAt(p[1], g[1]), ShadeAt(p[2], g[2])}, fast);
        // The reference must cut channels where the triangle does: edges are walked in 24.8, and
        // only the span ends are reduced, for example 48960 to 191. Depth keeps its fraction.
        auto whole = [](int32_t v24_8) { return static_cast<int16_t>(v24_8 >> 8); };
        testing::ReferenceWalk(
            p, v, testing::TruncatedSteps<std::tuple_size_v<Values>>, testing::AddSteps<std::tuple_size_v<Values>>,
            [&](int16_t y, int16_t xl, const Values& l, int16_t xs, const Values& s) {
              // Values holds depth, blue, green, red, so indices 3, 2, 1 put the channels into the
              // red, green, blue order of a span end.
              DrawGouraudSpanScalar(y, GouraudSpanEnd{xl, l[0], whole(l[3]), whole(l[2]), whole(l[1])},
                                    GouraudSpanEnd{xs, s[0], whole(s[3]), whole(s[2]), whole(s[1])}, reference);
            });
      });
}

}  // namespace
}  // namespace kalvor
