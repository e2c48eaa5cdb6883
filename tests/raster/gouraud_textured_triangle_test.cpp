#include "support/test_frame.h"
#include "raster/gouraud_textured_triangle.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "common/fixed_point.h"
#include "raster/detail/span_forms.h"
#include "raster/bump_test_support.h"
#include "raster/mapped_test_support.h"
#include "raster/triangle_test_support.h"

namespace kalvor {
namespace {

using testing::ColumnRange;
using testing::Coord;
using testing::NamedTexel;
using testing::Point;
using testing::Shade;
using testing::ShadeAt;
using testing::TestTargets;

// A span end: column, u, v and depth as 24.8, the channels as whole values (x 256 here).
GouraudTexturedSpanEnd End(int x, int32_t u, int32_t v, int32_t depth, int blue, int green, int red) {
  return {static_cast<int16_t>(x), u, v, depth, blue * 256, green * 256, red * 256};
}
// An end on texel (row 5, column 5) under a colour of 255 in every channel.
GouraudTexturedSpanEnd Plain(int x, int32_t depth) { return End(x, 5 * 256, 5 * 256, depth, 255, 255, 255); }

using SpanFn = void (*)(int16_t, GouraudTexturedSpanEnd, GouraudTexturedSpanEnd, const uint32_t*,
                        const RasterTarget&);
// Every form of the span that runs here: four lanes, eight where the AVX2 unit runs, one pixel at a time.
std::vector<std::pair<const char*, SpanFn>> Forms() {
  return testing::WithEightLanes<SpanFn>(
      {{"packed products", DrawGouraudTexturedSpan}, {"one channel at a time", DrawGouraudTexturedSpanScalar}},
      testing::BumpLaneFormsOf(8).gouraudTexturedSpan);
}

// The grouped span and the triangle of four lanes, then of eight (skipped where they cannot run).
using GouraudTexturedFormTest = testing::BumpLanesTest;
INSTANTIATE_TEST_SUITE_P(Lanes, GouraudTexturedFormTest, ::testing::Values(4, 8), testing::LanesName);

const std::vector<uint32_t>& Map() {
  static const std::vector<uint32_t> map = testing::NamedMap();
  return map;
}

uint32_t Byte(uint32_t pixel, int k) { return (pixel >> (8 * k)) & 0xFF; }

// The texel under shade factors (blue, green, red): each colour byte times its factor >> 8, alpha kept.
uint32_t Shaded(uint32_t texel, uint32_t blue, uint32_t green, uint32_t red) {
  return (texel & 0xFF000000u) | ((Byte(texel, 2) * red) >> 8) << 16 | ((Byte(texel, 1) * green) >> 8) << 8 |
         ((Byte(texel, 0) * blue) >> 8);
}

TEST(GouraudTexturedTriangleTest, UniformTexelTimesCornerColour) {
  struct Case {
    const char* name;
    uint32_t texel;
    Shade colour;
    uint32_t pixel;
  };
  const Case cases[] = {
      {"white stripe under white", 0xFFFFFFFFu, {255, 255, 255, 1000}, 0xFFFEFEFEu},
      // 200 x 255 / 256 = 199.2
      {"red stripe under red 200", 0x00FF0000u, {255, 255, 200, 1000}, 0x00C70000u},
      {"black corners", 0xFFFFFFFFu, {0, 0, 0, 1000}, 0xFF000000u},
      {"each channel its own factor", 0x80C0E0F0u, {16, 128, 1, 1000}, 0x8000700Fu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> map(testing::MapTexels, c.texel);
    TestTargets t(testing::IntDepthClear, 0x12345678u);
    DrawGouraudTexturedTriangle(
        {ShadeAt(Point(10, 10), c.colour, Coord(0, 0)), ShadeAt(Point(300, 40), c.colour, Coord(512, 0)),
         ShadeAt(Point(90, 250), c.colour, Coord(100, 512))},
        map.data(), t.Target());
    int drawn = 0;
    for (int y = 0; y < FrameHeight; ++y) {
      for (int x : t.ChangedColumns(y, 0x12345678u)) {
        ASSERT_EQ(t.Pixel(x, y), c.pixel) << x << "," << y;
        ASSERT_EQ(t.Depth(x, y), 256000) << x << "," << y;
        ++drawn;
      }
    }
    EXPECT_GT(drawn, 20000);
  }
}

TEST(GouraudTexturedTriangleTest, NoCoordinateTestAndEveryReadInsideTheMap) {
  // Coordinates of 512 are drawn (u 512 wraps to the next row); hostile ones wrap over the map. The map
  // sits in a vector of exactly 512 x 512 texels, so a read outside it shows under the sanitizers.
  const uint32_t coords[][3] = {{Coord(512, 512), Coord(512, 0), Coord(0, 512)},
                                {Coord(-1, -1), Coord(0x7FFF, 3), Coord(-32768, 0x7FFF)}};
  const Shade g{255, 255, 255, 100};
  for (const auto& c : coords) {
    TestTargets t;
    DrawGouraudTexturedTriangle(
        {ShadeAt(Point(5, 5), g, c[0]), ShadeAt(Point(600, 100), g, c[1]), ShadeAt(Point(100, 600), g, c[2])},
        Map().data(), t.Target());
    EXPECT_TRUE(t.AnyPixelChanged());
    EXPECT_TRUE(t.GuardsIntact());
  }
}

TEST(GouraudTexturedTriangleTest, RejectedTrianglesTouchNothing) {
  const RasterTarget none{nullptr, nullptr};
  const Shade g{1, 2, 3, 4};
  const uint32_t c = Coord(5, 5);
  DrawGouraudTexturedTriangle(
      {ShadeAt(Point(-1, 10), g, c), ShadeAt(Point(-300, 500), g, c), ShadeAt(Point(-2, 600), g, c)}, nullptr, none);
  DrawGouraudTexturedTriangle(
      {ShadeAt(Point(10, -1), g, c), ShadeAt(Point(500, -300), g, c), ShadeAt(Point(600, -2), g, c)}, nullptr, none);
  DrawGouraudTexturedTriangle({ShadeAt(Point(10, 5), g, c), ShadeAt(Point(500, 5), g, c), ShadeAt(Point(600, 5), g, c)},
                              nullptr, none);  // one row
}

TEST(GouraudTexturedTriangleTest, EdgesKeepChannelFractions) {
  // Flat top (0,0)-(6,0) over (0,2), red 255 at (6,0) and 0 elsewhere, white texels. The short edge's red
  // slope is (-255 x 256) / 2 = -32640, so row 1 runs from red 0 at x 0 to red 32640 (127.5) at x 3: the
  // span slope 10880 gives factors 0, 42, 85. Ends cut to whole channels (127) would give 0, 42, 84.
  std::vector<uint32_t> map(testing::MapTexels, 0xFFFFFFFFu);
  TestTargets t;
  DrawGouraudTexturedTriangle(
      {ShadeAt(Point(0, 0), Shade{0, 0, 0, 0}, Coord(0, 0)), ShadeAt(Point(6, 0), Shade{0, 0, 255, 0}, Coord(0, 0)),
       ShadeAt(Point(0, 2), Shade{0, 0, 0, 0}, Coord(0, 0))},
      map.data(), t.Target());
  EXPECT_EQ(t.ChangedColumns(0), ColumnRange(0, 5));
  EXPECT_EQ(t.ChangedColumns(1), ColumnRange(0, 2));
  EXPECT_TRUE(t.ChangedColumns(2).empty());
  const uint32_t factors[] = {0, 42, 85};
  for (int x = 0; x < 3; ++x) EXPECT_EQ(t.Pixel(x, 1), Shaded(0xFFFFFFFFu, 0, 0, factors[x])) << "column " << x;
}

TEST_P(GouraudTexturedFormTest, AllCornerOrdersFillTheSamePixels) {
  const ShadeMapCorner corners[3] = {{Point(100, 37), 900, 255, 0, 10, Coord(3, 500)},
                                     {Point(431, 200), 1100, 0, 255, 128, Coord(512, 17)},
                                     {Point(17, 333), 1020, 40, 80, 255, Coord(250, 260)}};
  testing::ExpectAllCornerOrdersMatch(
      corners, 300,
      [&](const auto& c, TestTargets& t) { forms_.gouraudTexturedTriangle(c, Map().data(), t.Target()); });
}

TEST(GouraudTexturedSpanTest, TexelAddressing) {
  struct Case {
    const char* name;
    int32_t uLeft, uRight, v;
    std::vector<std::pair<int, int>> texels;  // row, column under pixels 0, 1, ...
  };
  const Case cases[] = {
      {"u 0 to 10 on row 40", 0, 10 * 256, 40 * 256 + 128,
       {{40, 0}, {40, 1}, {40, 2}, {40, 3}, {40, 4}, {40, 5}, {40, 6}, {40, 7}, {40, 8}, {40, 9}}},
      // u 512 is column 0 of the next row; after row 511 comes row 0
      {"u 510 to 513", 510 * 256, 513 * 256, 7 * 256, {{7, 510}, {7, 511}, {8, 0}}},
      {"u 512 on the last row", 512 * 256, 513 * 256, 511 * 256, {{0, 0}}},
      {"v 512", 3 * 256, 4 * 256, 512 * 256, {{0, 3}}},
  };
  for (const auto& [name, span] : Forms()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << name << ": " << c.name);
      TestTargets t;
      const int width = static_cast<int>(c.texels.size());
      span(8, End(0, c.uLeft, c.v, 0, 255, 255, 255), End(width, c.uRight, c.v, 0, 255, 255, 255), Map().data(),
           t.Target());
      for (int i = 0; i < width; ++i) {
        EXPECT_EQ(t.Pixel(i, 8), Shaded(NamedTexel(c.texels[i].first, c.texels[i].second), 255, 255, 255))
            << "pixel " << i;
      }
    }
  }
}

TEST(GouraudTexturedSpanTest, BlueRampMultipliesByItsIntegerPart) {
  std::vector<uint32_t> map(testing::MapTexels, 0x00FFFFFFu);
  for (const auto& [name, span] : Forms()) {
    SCOPED_TRACE(name);
    TestTargets t;
    // blue 0 to 255 over 255 pixels: slope 256, so pixel i has factor i; green and red stay 255.
    span(2, End(0, 0, 0, 0, 0, 255, 255), End(255, 0, 0, 0, 255, 255, 255), map.data(), t.Target());
    for (uint32_t x = 0; x < 255; ++x) {
      ASSERT_EQ(t.Pixel(static_cast<int>(x), 2), 0x00FEFE00u | (255 * x) >> 8) << "column " << x;
    }
    EXPECT_EQ(t.Pixel(255, 2), 0u);
  }
}

TEST(GouraudTexturedSpanTest, ClipAdvancesEveryValue) {
  for (const auto& [name, span] : Forms()) {
    SCOPED_TRACE(name);
    TestTargets t;
    // -50 .. 50: u steps one column, v one row, depth 1000, red 2 per pixel (slope 512); column 0 is 50
    // steps in: texel (row 50, column 60), depth 50000, red 100.
    span(9, End(-50, 10 * 256, 0, 0, 255, 255, 0), End(50, 110 * 256, 100 * 256, 100000, 255, 255, 200),
         Map().data(), t.Target());
    EXPECT_EQ(t.ChangedColumns(9), ColumnRange(0, 49));
    EXPECT_EQ(t.Pixel(0, 9), Shaded(NamedTexel(50, 60), 255, 255, 100));
    EXPECT_EQ(t.Depth(0, 9), 50000);
    EXPECT_EQ(t.Pixel(49, 9), Shaded(NamedTexel(99, 109), 255, 255, 198));
    EXPECT_EQ(t.Depth(49, 9), 99000);
  }
}

TEST(GouraudTexturedSpanTest, DepthTimes256AndEqualDepthKeepsThePixel) {
  for (const auto& [name, span] : Forms()) {
    SCOPED_TRACE(name);
    TestTargets t;
    t.Depth(2, 4) = 256000;  // equal
    t.Depth(5, 4) = 255999;  // nearer
    span(4, Plain(0, 256000), Plain(7, 256000), Map().data(), t.Target());
    EXPECT_EQ(t.ChangedColumns(4), (std::vector<int>{0, 1, 3, 4, 6}));
    EXPECT_EQ(t.Depth(0, 4), 256000);
    EXPECT_EQ(t.Depth(2, 4), 256000);
    EXPECT_EQ(t.Depth(5, 4), 255999);
  }
}

TEST(GouraudTexturedSpanTest, ColumnsAndRows) {
  const std::vector<testing::SpanColumnCase> cases = testing::SpanColumnCases();
  for (const auto& [name, span] : Forms()) {
    for (const testing::SpanColumnCase& c : cases) {
      SCOPED_TRACE(::testing::Message() << name << " row " << c.y << " " << c.xLong << ".." << c.xShort);
      TestTargets t;
      span(static_cast<int16_t>(c.y), Plain(c.xLong, 0), Plain(c.xShort, 0), Map().data(), t.Target());
      EXPECT_EQ(t.ChangedColumns(c.y), c.columns);
      EXPECT_TRUE(t.GuardsIntact());
    }
    TestTargets t;
    span(-1, Plain(0, 0), Plain(100, 0), Map().data(), t.Target());
    span(675, Plain(0, 0), Plain(100, 0), Map().data(), t.Target());
    EXPECT_FALSE(t.AnyPixelChanged());
    EXPECT_TRUE(t.GuardsIntact());
  }
}

// The packed channel products give the bytes of the per-channel form over random spans, texels and depth
// rows, channel ends outside 0 .. 255 included.
TEST_P(GouraudTexturedFormTest, PackedEqualsPerChannel) {
  std::mt19937 rng(77);
  std::vector<uint32_t> map(testing::MapTexels);
  for (uint32_t& texel : map) texel = rng();
  auto channel = [&] {
    return rng() % 8 == 0 ? static_cast<int32_t>(rng() % 400000) - 100000 : static_cast<int32_t>(rng() % 65536);
  };
  auto coord = [&] { return static_cast<int32_t>(rng() % (513 * 256)); };
  auto z = [&] { return static_cast<int32_t>(rng() % 4000) + 254000; };
  TestTargets packed, scalar;
  for (int n = 0; n < 400; ++n) {
    const int width = n < 90 ? n / 10 + 1 : static_cast<int>(rng() % 1500);
    const int left = n < 90 ? static_cast<int>(rng() % 40) - 4 : static_cast<int>(rng() % 1600) - 300;
    const int y = static_cast<int>(rng() % FrameHeight);
    for (int x = 0; x < FrameWidth; ++x) {
      packed.Depth(x, y) = scalar.Depth(x, y) = z();
      packed.Pixel(x, y) = scalar.Pixel(x, y) = 0;
    }
    const GouraudTexturedSpanEnd a{static_cast<int16_t>(left), coord(), coord(), z(), channel(), channel(), channel()};
    const GouraudTexturedSpanEnd b{static_cast<int16_t>(left + width), coord(), coord(), z(), channel(), channel(),
                                   channel()};
    forms_.gouraudTexturedSpan(static_cast<int16_t>(y), a, b, map.data(), packed.Target());
    DrawGouraudTexturedSpanScalar(static_cast<int16_t>(y), a, b, map.data(), scalar.Target());
    ASSERT_TRUE(testing::RowsEqual(packed, scalar, y)) << "left " << left << " width " << width;
  }
}

TEST_P(GouraudTexturedFormTest, HugeTrianglesEqualRowByRowWalk) {
  using Values = std::array<int32_t, 6>;  // u, v, depth, blue, green, red, 24.8
  testing::ExpectHugeTrianglesMatchReference(
      31, testing::IntDepthClear,
      [&](std::mt19937& rng, const ScreenPoint(&p)[3], RasterTarget fast, RasterTarget reference) {
        Shade g[3];
        uint32_t c[3];
        Values v[3];
        for (int k = 0; k < 3; ++k) {
          g[k] = testing::RandomShade(rng);
          const int u = static_cast<int>(rng() % 513), w = static_cast<int>(rng() % 513);
          c[k] = Coord(u, w);
          v[k] = {u * 256, w * 256, g[k].depth * 256, g[k].blue * 256, g[k].green * 256, g[k].red * 256};
        }
        forms_.gouraudTexturedTriangle(
            {ShadeAt(p[0], g[0], c[0]), ShadeAt(p[1], g[1], c[1]), ShadeAt(p[2], g[2], c[2])}, Map().data(), fast);
        testing::ReferenceWalk(
            p, v,
            testing::TruncatedSteps<std::tuple_size_v<Values>>,
            testing::AddSteps<std::tuple_size_v<Values>>,
            [&](int16_t y, int16_t xl, const Values& l, int16_t xs, const Values& s) {
              DrawGouraudTexturedSpanScalar(y, {xl, l[0], l[1], l[2], l[3], l[4], l[5]},
                                            {xs, s[0], s[1], s[2], s[3], s[4], s[5]}, Map().data(), reference);
            });
      });
}

}  // namespace
}  // namespace kalvor
