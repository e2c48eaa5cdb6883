#include "support/test_frame.h"
#include "raster/bump_texture_triangle.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "raster/bump_test_support.h"
#include "raster/detail/bump_rules.h"
#include "raster/detail/span_forms.h"

namespace kalvor {
namespace {

using testing::ColumnRange;
using testing::Coord;
using testing::Filled;
using testing::FlatBump;
using testing::FlatSlopes;
using testing::Named;
using testing::NamedTexel;
using testing::Point;
using testing::TestTargets;

using BumpTextureFormTest = testing::BumpLanesTest;
INSTANTIATE_TEST_SUITE_P(Lanes, BumpTextureFormTest, ::testing::Values(4, 8), testing::LanesName);

// A span end given its bump (u, v), light (s, t) and texture (p, q) coordinates, 24.8.
BumpTextureSpanEnd End(int x, int32_t u, int32_t v, int32_t s, int32_t t, int32_t p, int32_t q, int32_t depth) {
  return {static_cast<int16_t>(x), u, v, s, t, p, q, depth};
}

TEST(BumpTextureRulesTest, RowSlopesDivideByDyOver255) {
  struct Case {
    int32_t delta;
    int16_t dy;
    int32_t slope;
  };
  const Case cases[] = {
      {256, 256, 255},       // the long edge of 256 columns over 256 rows
      {100, 100, 255},       //
      {512, 1, 130560},      //
      {-300, 3, -25500},     //
      {1, 2, 127},           // 127.49999...: the product with 255 x (1 / 2) would be the tie 127.5
      {65535, 1, 16711424},  // the quotient rounds in single precision
      {0, 7, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(bump::DividedRowSlope(c.delta, c.dy), c.slope) << c.delta << " / " << c.dy;
}

TEST(BumpTextureTriangleTest, LongEdgeStopsShortOfItsLowerCorner) {
  // (100, 0) .. (356, 256): x slope nearest(256 / (256 / 255)) = 255, so on row 255, the last drawn row, the
  // edge is at column 354 where the exact edge would be at 355. The depth from 0 to 200 along it steps
  // nearest(200 / (256 / 255)) = 199 per row, where the truncated (200 x 256) / 256 would be 200.
  const std::vector<uint32_t> white = Filled(0xFFFFFFFFu);
  TestTargets t;
  const uint32_t env = Coord(7, 9);
  DrawBumpTextureTriangle(
      {{Point(100, 0), 0, 0, env, 0}, {Point(600, 128), 0, 0, env, 0}, {Point(356, 256), 200, 0, env, 0}},
      FlatSlopes().data(), Named().data(), white.data(), t.Target());
  ASSERT_FALSE(t.ChangedColumns(255).empty());
  EXPECT_EQ(t.ChangedColumns(255).front(), 354);
  EXPECT_TRUE(t.ChangedColumns(256).empty());
  EXPECT_EQ(t.Depth(354, 255), 255 * 199);
  EXPECT_EQ(t.Pixel(354, 255), ModulateColour(NamedTexel(7, 9), 0xFFFFFFFFu));
}

// Every edge steps 255/256 of its slope, but the triangles that share it walk it alike from its upper corner,
// whether it is their long edge or a short one: a fan around a centre covers its convex outline exactly once.
TEST(BumpTextureTriangleTest, FanSharingEdgesCoversItsOutlineOnce) {
  const ScreenPoint centre = Point(300, 300);
  const ScreenPoint rim[] = {Point(300, 100), Point(480, 180), Point(520, 350), Point(380, 520),
                             Point(180, 470), Point(90, 300),  Point(150, 150)};
  const std::vector<uint32_t> white = Filled(0xFFFFFFFFu);
  const uint32_t env = Coord(255, 255);
  std::vector<int> cover(FramePixels, 0);
  for (size_t k = 0; k < std::size(rim); ++k) {
    TestTargets t;
    DrawBumpTextureTriangle(
        {{centre, 7, 0, env, 0}, {rim[k], 7, 0, env, 0}, {rim[(k + 1) % std::size(rim)], 7, 0, env, 0}},
        FlatSlopes().data(), white.data(), white.data(), t.Target());
    for (int y = 0; y < FrameHeight; ++y) {
      for (int x : t.ChangedColumns(y)) ++cover[static_cast<size_t>(y) * FrameWidth + x];
    }
  }
  int rows = 0;
  for (int y = 0; y < FrameHeight; ++y) {
    std::vector<int> covered;
    for (int x = 0; x < FrameWidth; ++x) {
      const int n = cover[static_cast<size_t>(y) * FrameWidth + x];
      ASSERT_LE(n, 1) << "pixel " << x << "," << y << " drawn twice";
      if (n == 1) covered.push_back(x);
    }
    if (covered.empty()) {
      EXPECT_TRUE(y <= 100 || y >= 520) << "row " << y << " empty";
      continue;
    }
    ++rows;
    EXPECT_EQ(covered, ColumnRange(covered.front(), covered.back())) << "gap on row " << y;
  }
  EXPECT_EQ(rows, 419);  // rows 101 .. 519: on row 100 the top corner is a span of zero width
}

TEST(BumpTextureTriangleTest, EdgeCoordinatesStep255PerRow) {
  // Long edge (10, 0) .. (10, 100): s (light row) and q (texture row) from 0 to 100 step 255 per row, so on
  // row 99 both are 25,245, row 98; the depth from 0 to 7 steps nearest(7 / (100 / 255)) = 18 per row.
  TestTargets t;
  DrawBumpTextureTriangle({{Point(10, 0), 0, 0, Coord(0, 9), Coord(4, 0)},
                           {Point(60, 50), 5, 0, Coord(50, 9), Coord(4, 50)},
                           {Point(10, 100), 7, 0, Coord(100, 9), Coord(4, 100)}},
                          FlatSlopes().data(), Named().data(), Named().data(), t.Target());
  EXPECT_EQ(t.ChangedColumns(99), std::vector<int>{10});
  EXPECT_EQ(t.Pixel(10, 99), ModulateColour(NamedTexel(98, 9), NamedTexel(98, 4)));
  EXPECT_EQ(t.Depth(10, 99), 99 * 18);
}

TEST(BumpTextureSpanTest, EverySlopeRoundsTheDepthsToo) {
  // Over 3 pixels: depth 0 .. 512 gives dz = 171 (truncation: 170); s 0 .. 767 gives rows 0, 1, 2.
  const std::vector<uint32_t> white = Filled(0xFFFFFFFFu);
  TestTargets t;
  DrawBumpTextureSpan(4, End(10, 0, 0, 0, 9 * 256, 0, 0, 0), End(13, 0, 0, 767, 9 * 256, 0, 0, 512), FlatSlopes().data(),
                      Named().data(), white.data(), t.Target());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(t.Pixel(10 + i, 4), ModulateColour(NamedTexel(i, 9), 0xFFFFFFFFu)) << "pixel " << i;
    EXPECT_EQ(t.Depth(10 + i, 4), 171 * i) << "pixel " << i;
  }
}

TEST(BumpTextureSpanTest, BumpedLightTimesTextureAtPAndQ) {
  struct Case {
    const char* name;
    uint32_t light, texel, pixel;
  };
  const Case cases[] = {
      {"white texel lowers each byte by one", 0xFF8001FFu, 0xFFFFFFFFu, 0xFE7F00FEu},
      {"red texel on yellow-white light", 0xFF37FFFFu, 0x00FF0000u, 0x00360000u},
      {"black texel: black pixel", 0xFFFFFFFFu, 0x00000000u, 0x00000000u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint32_t> light = Filled(c.light), texture = Filled(c.texel);
    TestTargets t(testing::IntDepthClear, 0xDEADBEEFu);
    DrawBumpTextureSpan(1, End(0, 0, 0, 5 * 256, 5 * 256, 0, 0, 300), End(6, 0, 0, 5 * 256, 5 * 256, 0, 0, 300),
                        FlatSlopes().data(), light.data(), texture.data(), t.Target());
    for (int x = 0; x < 6; ++x) {
      EXPECT_EQ(t.Pixel(x, 1), c.pixel) << "column " << x;
      EXPECT_EQ(t.Depth(x, 1), 300) << "column " << x;
    }
  }
  // The texture is read at (p, q), the light map at the displaced (s, t), the bump map at (u, v): a raised
  // bump texel right of (u, v) = (20, 30) shifts the light column by -50.
  std::vector<uint8_t> bump = FlatBump();
  bump[30 * 512 + 21] = 150;
  const std::vector<uint32_t> slopes = testing::SlopesOf(bump);
  TestTargets t;
  DrawBumpTextureSpan(2, End(0, 20 * 256, 30 * 256, 7 * 256, 300 * 256, 400 * 256, 11 * 256, 0),
                      End(1, 20 * 256, 30 * 256, 7 * 256, 300 * 256, 400 * 256, 11 * 256, 0), slopes.data(),
                      Named().data(), Named().data(), t.Target());
  EXPECT_EQ(t.Pixel(0, 2), ModulateColour(NamedTexel(7, 250), NamedTexel(11, 400)));
}

// Off the light map the pixel is black and its depth stored; the texture, unreadable here, is not read. Short
// spans (pixel by pixel) and long ones (in groups, whose texture reads are left out).
TEST_P(BumpTextureFormTest, OffTheLightMapIsBlackWithoutReadingTheTexture) {
  testing::PageBlock texture(testing::MapTexels * sizeof(uint32_t));
  ASSERT_TRUE(texture.Valid() && texture.Protect(PROT_NONE));
  for (int width : {4, 21}) {
    SCOPED_TRACE(::testing::Message() << "width " << width);
    TestTargets t(testing::IntDepthClear, 0xDEADBEEFu);
    // s 512 and on (row 512 and on), t -1, and a bump slope that pushes t = 0 to column -1.
    std::vector<uint8_t> bump = FlatBump();
    bump[3 * 512 + 9] = 101;
    const std::vector<uint32_t> slopes = testing::SlopesOf(bump);
    forms_.bumpTextureSpan(0, End(0, 0, 0, 512 * 256, 0, 0, 0, 10), End(width, 0, 0, (512 + width) * 256, 0, 0, 0, 10),
                           slopes.data(), Named().data(), texture.As<uint32_t>(), t.Target());
    forms_.bumpTextureSpan(1, End(0, 0, 0, 0, -1, 0, 0, 20), End(width - 1, 0, 0, 0, -1, 0, 0, 20), slopes.data(),
                           Named().data(), texture.As<uint32_t>(), t.Target());
    forms_.bumpTextureSpan(2, End(0, 8 * 256, 3 * 256, 0, 0, 0, 0, 30), End(1, 8 * 256, 3 * 256, 0, 0, 0, 0, 30),
                           slopes.data(), Named().data(), texture.As<uint32_t>(), t.Target());
    for (int x = 0; x < width; ++x) {
      EXPECT_EQ(t.Pixel(x, 0), 0u) << "column " << x;
      EXPECT_EQ(t.Depth(x, 0), 10) << "column " << x;
    }
    EXPECT_EQ(t.ChangedColumns(1, 0xDEADBEEFu), ColumnRange(0, width - 2));
    EXPECT_EQ(t.Pixel(0, 1), 0u);
    EXPECT_EQ(t.Depth(2, 1), 20);
    EXPECT_EQ(t.Pixel(0, 2), 0u);
    EXPECT_EQ(t.Depth(0, 2), 30);
  }
}

TEST(BumpTextureSpanTest, LeftClipAndHiddenPixels) {
  // Over -50 .. 50 every value steps 256 and the depth 1000; column 0 shows pixel 50 of the span. Column 3
  // is hidden behind a nearer cell; column 4 still takes its own values.
  TestTargets t(testing::IntDepthClear, 0xDEADBEEFu);
  t.Depth(3, 9) = 100;
  DrawBumpTextureSpan(9, End(-50, 0, 0, 0, 0, 0, 0, 0),
                      End(50, 100 * 256, 100 * 256, 100 * 256, 100 * 256, 100 * 256, 100 * 256, 100000),
                      FlatSlopes().data(), Named().data(), Named().data(), t.Target());
  std::vector<int> drawn = ColumnRange(0, 49);
  drawn.erase(drawn.begin() + 3);
  EXPECT_EQ(t.ChangedColumns(9, 0xDEADBEEFu), drawn);
  EXPECT_EQ(t.Pixel(0, 9), ModulateColour(NamedTexel(50, 50), NamedTexel(50, 50)));
  EXPECT_EQ(t.Depth(0, 9), 50000);
  EXPECT_EQ(t.Pixel(3, 9), 0xDEADBEEFu);
  EXPECT_EQ(t.Depth(3, 9), 100);
  EXPECT_EQ(t.Pixel(4, 9), ModulateColour(NamedTexel(54, 54), NamedTexel(54, 54)));
  EXPECT_EQ(t.Depth(4, 9), 54000);
}

// The span set up four values to a vector gives the bytes of the one set up with scalar divisions.
TEST_P(BumpTextureFormTest, VectorSetUpEqualsScalarSetUp) {
  const std::vector<uint8_t> bump = testing::RandomBump(5, 16);
  const std::vector<uint32_t> slopes = testing::SlopesOf(bump);
  testing::ExpectSpanFormsMatch(13, [&](std::mt19937& rng, int16_t y, int left, int right, RasterTarget fast,
                                        RasterTarget scalar) {
    auto coord = [&] { return rng() % 4 ? static_cast<int32_t>(rng() % (512 * 256)) : static_cast<int32_t>(rng()); };
    auto z = [&] { return static_cast<int32_t>(rng() % 4000) + 254000; };
    BumpTextureSpanEnd a = End(left, coord(), coord(), coord(), coord(), coord(), coord(), z());
    BumpTextureSpanEnd b = End(right, coord(), coord(), coord(), coord(), coord(), coord(), z());
    if (rng() % 2) std::swap(a, b);
    forms_.bumpTextureSpan(y, a, b, slopes.data(), Named().data(), Named().data(), fast);
    DrawBumpTextureSpanScalar(y, a, b, bump.data(), Named().data(), Named().data(), scalar);
  });
}

// Groups that mix wrapping and inner neighbours, pixels on and off the light map, passing and failing depths;
// the texture read at the bump coordinates (as mode 8 draws) or at coordinates of its own; low heights, and
// heights of the whole range.
TEST_P(BumpTextureFormTest, GroupedEqualsPixelByPixelAtTheLookUpsEdges) {
  const std::vector<uint32_t> texture = testing::NamedMap();
  for (bool ownTexCoords : {false, true}) {
    const uint32_t range = ownTexCoords ? 256 : 40;
    SCOPED_TRACE(ownTexCoords ? "own texture coordinates, heights of the whole range"
                              : "texture at the bump coordinates, heights below 40");
    const std::vector<uint8_t> bump = testing::RandomBump(22, range);
    const std::vector<uint32_t> slopes = testing::SlopesOf(bump);
    testing::ExpectBumpSpanCasesMatch([&](int16_t y, const testing::BumpEnds& a, const testing::BumpEnds& b, int left,
                                          int right, RasterTarget fast, RasterTarget scalar) {
      auto end = [&](int x, const testing::BumpEnds& e, int32_t depth) {
        // Coordinates far outside sit next to INT32_MAX: the texture's own are moved by wrapping sums.
        auto moved = [](int32_t c, uint32_t by) { return static_cast<int32_t>(static_cast<uint32_t>(c) + by); };
        return ownTexCoords ? End(x, e.u, e.v, e.s, e.t, moved(e.v, 7), moved(e.u, 3 * 256), depth)
                            : End(x, e.u, e.v, e.s, e.t, e.u, e.v, depth);
      };
      const BumpTextureSpanEnd ls = end(left, a, 4000), rs = end(right, b, 6000);
      forms_.bumpTextureSpan(y, ls, rs, slopes.data(), Named().data(), texture.data(), fast);
      DrawBumpTextureSpanScalar(y, ls, rs, bump.data(), Named().data(), texture.data(), scalar);
    });
  }
}

TEST_P(BumpTextureFormTest, AllCornerOrdersFillTheSamePixels) {
  const std::vector<uint8_t> bump = testing::RandomBump(12, 16);
  const std::vector<uint32_t> slopes = testing::SlopesOf(bump);
  const BumpTextureCorner corners[3] = {{Point(100, 37), 900, Coord(3, 500), Coord(40, 470), Coord(100, 7)},
                                        {Point(431, 200), 1100, Coord(511, 17), Coord(300, 255), Coord(20, 300)},
                                        {Point(17, 333), 1020, Coord(250, 260), Coord(480, 20), Coord(450, 480)}};
  testing::ExpectAllCornerOrdersMatch(corners, 300, [&](const auto& c, TestTargets& t) {
    forms_.bumpTextureTriangle(c, slopes.data(), Named().data(), Named().data(), t.Target());
  });
}

// Far-off triangles with any coordinates: every write stays inside the targets (guards) and every read inside
// the maps (checked by the sanitizer build, the maps being exactly their size).
TEST_P(BumpTextureFormTest, HostileInputStaysInsideTargetsAndMaps) {
  std::mt19937 rng(41);
  const std::vector<uint8_t> bump = testing::RandomBump(41);
  const std::vector<uint32_t> slopes = testing::SlopesOf(bump);
  int drawn = 0;
  for (int n = 0; n < 60; ++n) {
    ScreenPoint p[3];
    testing::RandomFarPoints(rng, p);
    TestTargets t(testing::IntDepthClear, 0xDEADBEEFu);
    BumpTextureCorner corners[3];
    for (int k = 0; k < 3; ++k) {
      corners[k] = {p[k], static_cast<int16_t>(rng()), static_cast<uint32_t>(rng()), static_cast<uint32_t>(rng()),
                    static_cast<uint32_t>(rng())};
    }
    forms_.bumpTextureTriangle(corners, slopes.data(), Named().data(), Named().data(), t.Target());
    ASSERT_TRUE(t.GuardsIntact()) << "triangle " << n;
    drawn += t.AnyPixelChanged(0xDEADBEEFu) ? 1 : 0;
  }
  EXPECT_GT(drawn, 10);
}

}  // namespace
}  // namespace kalvor
