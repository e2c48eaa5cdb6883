#include "support/test_frame.h"
#include "raster/bump_triangle.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "common/fixed_point.h"
#include "raster/bump_test_support.h"
#include "raster/detail/bump_rules.h"
#include "raster/detail/span_forms.h"

namespace kalvor {
namespace {

using testing::ColumnRange;
using testing::Coord;
using testing::FlatBump;
using testing::Named;
using testing::NamedTexel;
using testing::Point;
using testing::TestTargets;

using BumpFormTest = testing::BumpLanesTest;
INSTANTIATE_TEST_SUITE_P(Lanes, BumpFormTest, ::testing::Values(4, 8), testing::LanesName);

BumpSpanEnd End(int x, int32_t u, int32_t v, int32_t s, int32_t t, int32_t depth) {
  return {static_cast<int16_t>(x), u, v, s, t, depth};
}

uint8_t& Height(std::vector<uint8_t>& bump, int row, int column) {
  return bump[static_cast<size_t>(row) * testing::MapSide + column];
}

TEST(BumpRulesTest, RowSlopesOfMapCoordinatesUseTheScaledReciprocal) {
  struct Case {
    int32_t delta;
    int16_t dy;
    int32_t slope;
  };
  const Case cases[] = {
      {100, 100, 255},       // 255 per row, not 256
      {256, 1, 65280},       //
      {-510, 17, -7650},     // 30 x 255
      {0, 9, 0},             //
      {1, 2, 128},           // 127.5 exactly: the tie goes to even (the quotient by 2/255 gives 127)
      {-597, 2, -76118},     // -76117.5, tie to even
      {65535, 1, 16711425},  // the whole unsigned range (a quotient by 1/255 gives 16711424)
      {300, -3, -25500},     // a wrapped, negative dy divides like any other
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bump::ScaledRowSlope(c.delta, bump::RowScale255(c.dy)), c.slope) << c.delta << " / " << c.dy;
  }
  // Both components are read as unsigned 16-bit values: 0xFFFF is 65535, not -1.
  EXPECT_EQ(bump::CoordDelta(0, 0xFFFF), 65535);
  EXPECT_EQ(bump::CoordDelta(0xFFFF, 0), -65535);
}

TEST(BumpRulesTest, PixelSlopesRoundToNearestUnlessTruncated) {
  struct Case {
    int32_t right, left, width;
    int32_t rounded, truncated;
  };
  const Case cases[] = {
      {512, 0, 3, 171, 170},
      {767, 0, 3, 256, 255},
      {0, 512, 3, -171, -170},
      {1, 0, 2, 0, 0},                  // 0.5: tie to even
      {3, 0, 2, 2, 1},                  // 1.5: tie to even
      {INT32_MIN, INT32_MAX, 1, 1, 1},  // the difference wraps
      {100, 0, -25536, 0, 0},           // a width wrapped in 16 bits divides without fault
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.right << " - " << c.left << " over " << c.width);
    EXPECT_EQ(bump::RoundedPixelSlope(c.right, c.left, c.width), c.rounded);
    EXPECT_EQ((bump::RoundedPixelSlopes{2})(1, c.right, c.left, c.width), c.rounded);
    EXPECT_EQ((bump::RoundedPixelSlopes{2})(2, c.right, c.left, c.width), c.truncated);
  }
}

TEST(BumpRulesTest, NearestMatchesRoundToInt32EvenOutOfRange) {
  const float cases[] = {0.5f,         1.5f,          2.5f,          -0.5f,         -1.5f,         127.5f,
                         -76117.5f,    2147483520.0f, 2147483648.0f, -2147483648.0f, -2147483904.0f, 1e30f,
                         -1e30f,       std::nanf(""), 0.49999997f,   -0.0f};
  for (float f : cases) {
    EXPECT_EQ(bump::Nearest(f), RoundToInt32(f)) << f;
    int32_t lanes[4];
    simd::StoreS32(lanes, bump::Nearest4(simd::SplatF32(f)));
    EXPECT_EQ(lanes[3], RoundToInt32(f)) << f;
  }
}

// The four-wide slope forms give exactly the one-at-a-time quotients and products, lane by lane.
TEST(BumpRulesTest, FourWideSlopesEqualTheScalarOnes) {
  std::mt19937 rng(20261222);
  std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX);
  std::uniform_int_distribution<int32_t> coord(-65535, 65535);
  std::uniform_int_distribution<int> dyOf(-600, 600);
  for (int round = 0; round < 2000; ++round) {
    const int16_t dy = static_cast<int16_t>(dyOf(rng) | 1);  // never 0
    int32_t delta[7];
    for (int32_t& d : delta) d = round % 3 == 0 ? any(rng) : coord(rng);
    int32_t quotient[7];
    bump::RoundedQuotients(delta, bump::RowStepDivisor(dy), quotient);
    int32_t product[4];
    const int32_t first4[4] = {delta[0], delta[1], delta[2], delta[3]};
    bump::RoundedProducts(first4, bump::RowScale255(dy), product);
    for (int k = 0; k < 7; ++k) EXPECT_EQ(quotient[k], bump::DividedRowSlope(delta[k], dy)) << delta[k] << " " << dy;
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(product[k], bump::ScaledRowSlope(delta[k], bump::RowScale255(dy))) << delta[k] << " " << dy;
    }

    tri::IntAttrs<5> right, left;
    for (int k = 0; k < 5; ++k) {
      right.v[k] = any(rng);
      left.v[k] = round % 2 ? any(rng) : WrapAdd(right.v[k], coord(rng));
    }
    const int32_t width = round % 5 == 0 ? -1 : dyOf(rng) | 1;
    for (int truncated : {-1, 4, 0}) {
      const bump::RoundedPixelSlopes slopes{truncated};
      int32_t all[5];
      slopes.All(right, left, width, all);
      for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(all[k], slopes(k, right.v[k], left.v[k], width)) << k << " " << truncated << " " << width;
      }
    }
  }
}

TEST(BumpedLightTexelTest, DisplacedTransposedLookUp) {
  struct Raised {
    int row, column, height;
  };
  struct Case {
    const char* name;
    int32_t u, v, s, t;           // 24.8
    std::vector<Raised> heights;  // on a map of 100s; the element under (u, v) is always 255
    int lightRow, lightColumn;    // -1: black
  };
  const Case cases[] = {
      {"flat: row from s, column from t", 40 * 256 + 7, 9 * 256, 3 * 256 + 200, 400 * 256 + 99, {}, 3, 400},
      {"left 10, right 30", 100 * 256, 200 * 256, 255 * 256, 255 * 256, {{200, 99, 10}, {200, 101, 30}}, 255, 235},
      {"up 90, down 20", 100 * 256, 200 * 256, 255 * 256, 255 * 256, {{199, 100, 90}, {201, 100, 20}}, 325, 255},
      {"column 511", 6 * 256, 6 * 256, 0, 511 * 256, {}, 0, 511},
      {"row 511", 6 * 256, 6 * 256, 511 * 256 + 255, 0, {}, 511, 0},
      {"column 512", 6 * 256, 6 * 256, 0, 510 * 256, {{6, 5, 102}}, -1, -1},
      {"row 512", 6 * 256, 6 * 256, 510 * 256, 0, {{5, 6, 102}}, -1, -1},
      {"column -1", 6 * 256, 6 * 256, 0, 0, {{6, 7, 101}}, -1, -1},
      {"row -1", 6 * 256, 6 * 256, 0, 0, {{7, 6, 101}}, -1, -1},
      {"negative s", 6 * 256, 6 * 256, -1, 5 * 256, {{5, 6, 0}}, -1, -1},
      {"negative t", 6 * 256, 6 * 256, 5 * 256, -256, {{6, 5, 255}}, -1, -1},
      // Neighbours wrap over the whole map.
      {"column 0 borrows column 511 of the row above", 0, 5 * 256, 0, 0, {{4, 511, 140}}, 0, 40},
      {"column 511 borrows column 0 of the row below", 511 * 256, 5 * 256, 0, 100 * 256, {{6, 0, 120}}, 0, 80},
      {"row 0 borrows row 511 above", 7 * 256, 0, 0, 0, {{511, 7, 150}}, 50, 0},
      {"row 511 borrows row 0 below", 7 * 256, 511 * 256, 300 * 256, 0, {{0, 7, 160}}, 240, 0},
      {"the last element's right neighbour is element 0", 511 * 256, 511 * 256, 0, 50 * 256, {{0, 0, 110}}, 0, 40},
      // A coordinate far outside still selects an element inside the map: -256 >> 8 as unsigned is 0xFFFFFF,
      // so the element is column 511 of the row above.
      {"negative u wraps", -256, 9 * 256, 0, 60 * 256, {{8, 510, 130}}, 0, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bump = FlatBump();
    for (const Raised& h : c.heights) Height(bump, h.row, h.column) = static_cast<uint8_t>(h.height);
    const uint32_t under = (static_cast<uint32_t>(c.v) >> 8) * 512 + (static_cast<uint32_t>(c.u) >> 8);
    bump[under & 0x3FFFF] = 255;  // the height under the pixel itself is not used
    const uint32_t expected = c.lightRow < 0 ? 0u : NamedTexel(c.lightRow, c.lightColumn);
    EXPECT_EQ(BumpedLightTexel(c.u, c.v, c.s, c.t, bump.data(), Named().data()), expected) << "from the heights";
    EXPECT_EQ(BumpedLightTexel(c.u, c.v, c.s, c.t, testing::SlopesOf(bump).data(), Named().data()), expected)
        << "from the slope table";
  }
}

TEST(BumpSpanTest, RoundedCoordinateSlopesAndTruncatedDepthSlope) {
  // s and depth both run 0 .. 767 over 3 pixels: ds rounds to 256 (rows 0, 1, 2; truncation would give
  // 0, 0, 1), dz truncates to 255.
  const std::vector<uint32_t> slopes = testing::FlatSlopes();
  TestTargets t;
  DrawBumpSpan(4, End(10, 0, 0, 0, 9 * 256, 0), End(13, 0, 0, 767, 9 * 256, 767), slopes.data(), Named().data(),
               t.Target());
  EXPECT_EQ(t.ChangedColumns(4), ColumnRange(10, 12));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(t.Pixel(10 + i, 4), NamedTexel(i, 9)) << "pixel " << i;
    EXPECT_EQ(t.Depth(10 + i, 4), 255 * i) << "pixel " << i;
  }
}

TEST(BumpSpanTest, OffTheLightMapIsBlackWithItsDepthWritten) {
  const std::vector<uint32_t> slopes = testing::FlatSlopes();
  TestTargets t(testing::IntDepthClear, 0xDEADBEEFu);
  // Row 1: s 510, 511, 512, 513. Row 2: t 1, 0, -1, -2 (t descending from the right end, given first).
  DrawBumpSpan(1, End(0, 0, 0, 510 * 256, 3 * 256, 1000), End(4, 0, 0, 514 * 256, 3 * 256, 1000), slopes.data(),
               Named().data(), t.Target());
  DrawBumpSpan(2, End(4, 0, 0, 3 * 256, -3 * 256, 2000), End(0, 0, 0, 3 * 256, 1 * 256, 2000), slopes.data(),
               Named().data(), t.Target());
  const uint32_t row1[] = {NamedTexel(510, 3), NamedTexel(511, 3), 0, 0};
  const uint32_t row2[] = {NamedTexel(3, 1), NamedTexel(3, 0), 0, 0};
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(t.Pixel(x, 1), row1[x]) << "column " << x;
    EXPECT_EQ(t.Depth(x, 1), 1000) << "column " << x;
    EXPECT_EQ(t.Pixel(x, 2), row2[x]) << "column " << x;
    EXPECT_EQ(t.Depth(x, 2), 2000) << "column " << x;
  }
  EXPECT_EQ(t.Pixel(4, 1), 0xDEADBEEFu);
}

TEST(BumpSpanTest, LeftClipAdvancesEveryValue) {
  // Over -50 .. 50: du = ds = 256, dz = 1000. At column 9 the bump texel is column 59, whose right neighbour
  // (row 3, column 60) is 200 high: h = -100 moves the light column from t = 200 to 100.
  std::vector<uint8_t> bump = FlatBump();
  Height(bump, 3, 60) = 200;
  const std::vector<uint32_t> slopes = testing::SlopesOf(bump);
  TestTargets t;
  DrawBumpSpan(7, End(-50, 0, 3 * 256, 0, 200 * 256, 0), End(50, 100 * 256, 3 * 256, 100 * 256, 200 * 256, 100000),
               slopes.data(), Named().data(), t.Target());
  EXPECT_EQ(t.ChangedColumns(7), ColumnRange(0, 49));
  EXPECT_EQ(t.Pixel(0, 7), NamedTexel(50, 200));
  EXPECT_EQ(t.Depth(0, 7), 50000);
  EXPECT_EQ(t.Pixel(8, 7), NamedTexel(58, 200));
  EXPECT_EQ(t.Pixel(9, 7), NamedTexel(59, 100));
  EXPECT_EQ(t.Pixel(49, 7), NamedTexel(99, 200));
  EXPECT_EQ(t.Depth(49, 7), 99000);
}

TEST(BumpSpanTest, HiddenPixelKeepsBothCellsAndTheNextTakesItsOwnValues) {
  const std::vector<uint32_t> slopes = testing::FlatSlopes();
  TestTargets t(testing::IntDepthClear, 0xDEADBEEFu);
  t.Depth(12, 5) = 600;   // nearer than pixel 2's 2560
  t.Depth(13, 5) = 3840;  // equal to pixel 3's depth
  DrawBumpSpan(5, End(10, 0, 0, 0, 4 * 256, 0), End(16, 0, 0, 6 * 256, 4 * 256, 6 * 1280), slopes.data(), Named().data(),
               t.Target());
  EXPECT_EQ(t.Pixel(12, 5), 0xDEADBEEFu);
  EXPECT_EQ(t.Depth(12, 5), 600);
  EXPECT_EQ(t.Pixel(13, 5), 0xDEADBEEFu);
  EXPECT_EQ(t.Depth(13, 5), 3840);
  EXPECT_EQ(t.Pixel(14, 5), NamedTexel(4, 4));
  EXPECT_EQ(t.Depth(14, 5), 4 * 1280);
  EXPECT_EQ(t.Pixel(15, 5), NamedTexel(5, 4));
}

// The span set up four values to a vector gives the bytes of the one set up with scalar divisions.
TEST_P(BumpFormTest, VectorSetUpEqualsScalarSetUp) {
  const std::vector<uint8_t> bump = testing::RandomBump(3, 16);
  const std::vector<uint32_t> slopes = testing::SlopesOf(bump);
  testing::ExpectSpanFormsMatch(11, [&](std::mt19937& rng, int16_t y, int left, int right, RasterTarget fast,
                                        RasterTarget scalar) {
    auto coord = [&] { return rng() % 4 ? static_cast<int32_t>(rng() % (512 * 256)) : static_cast<int32_t>(rng()); };
    auto z = [&] { return static_cast<int32_t>(rng() % 4000) + 254000; };
    BumpSpanEnd a = End(left, coord(), coord(), coord(), coord(), z());
    BumpSpanEnd b = End(right, coord(), coord(), coord(), coord(), z());
    if (rng() % 2) std::swap(a, b);
    forms_.bumpSpan(y, a, b, slopes.data(), Named().data(), fast);
    DrawBumpSpanScalar(y, a, b, bump.data(), Named().data(), scalar);
  });
}

// Groups that mix wrapping and inner neighbours, pixels on and off the light map, passing and failing depths;
// low heights, and heights of the whole range (slopes up to +-255 in the slope table).
TEST_P(BumpFormTest, GroupedEqualsPixelByPixelAtTheLookUpsEdges) {
  for (uint32_t range : {40u, 256u}) {
    SCOPED_TRACE(::testing::Message() << "heights below " << range);
    const std::vector<uint8_t> bump = testing::RandomBump(21, range);
    const std::vector<uint32_t> slopes = testing::SlopesOf(bump);
    testing::ExpectBumpSpanCasesMatch([&](int16_t y, const testing::BumpEnds& a, const testing::BumpEnds& b, int left,
                                          int right, RasterTarget fast, RasterTarget scalar) {
      const BumpSpanEnd l = End(left, a.u, a.v, a.s, a.t, 4000), r = End(right, b.u, b.v, b.s, b.t, 6000);
      forms_.bumpSpan(y, l, r, slopes.data(), Named().data(), fast);
      DrawBumpSpanScalar(y, l, r, bump.data(), Named().data(), scalar);
    });
  }
}

TEST(BumpTriangleTest, OneEnvCoordShowsOneTransposedTexelWhateverTheTexCoords) {
  // TexCoords far outside the map are not tested at the triangle; on a flat bump map each pixel shows the light
  // texel in row s, column t (a plain environment look-up would show row 400, column 3).
  const std::vector<uint32_t> slopes = testing::FlatSlopes();
  TestTargets t;
  const uint32_t env = Coord(3, 400);
  DrawBumpTriangle({{Point(10, 10), 1000, Coord(600, -5), env},
                    {Point(300, 40), 1000, Coord(-32768, 70000), env},
                    {Point(90, 250), 1000, Coord(0, 511), env}},
                   slopes.data(), Named().data(), t.Target());
  int drawn = 0;
  for (int y = 0; y < FrameHeight; ++y) {
    for (int x : t.ChangedColumns(y)) {
      ASSERT_EQ(t.Pixel(x, y), NamedTexel(3, 400)) << x << "," << y;
      ASSERT_EQ(t.Depth(x, y), 256000) << x << "," << y;
      ++drawn;
    }
  }
  EXPECT_GT(drawn, 20000);
  EXPECT_TRUE(t.ChangedColumns(250).empty());
  EXPECT_TRUE(t.GuardsIntact());
}

TEST(BumpTriangleTest, EdgeCoordinatesStep255PerRowAndXAndDepthTruncate) {
  // Long edge (10, 0) .. (10, 100), s from 0 to 100: 255 per row, so on row 99 the left end has s = 25,245,
  // light row 98 (a slope of 256 would reach row 99). Depth 0 .. 7 along it: (7 x 256) / 100 = 17 per row.
  const std::vector<uint32_t> slopes = testing::FlatSlopes();
  TestTargets t;
  DrawBumpTriangle(
      {{Point(10, 0), 0, 0, Coord(0, 9)}, {Point(60, 50), 5, 0, Coord(50, 9)}, {Point(10, 100), 7, 0, Coord(100, 9)}},
      slopes.data(), Named().data(), t.Target());
  EXPECT_EQ(t.ChangedColumns(99), std::vector<int>{10});
  EXPECT_EQ(t.Pixel(10, 99), NamedTexel(98, 9));
  EXPECT_EQ(t.Depth(10, 99), 99 * 17);
  EXPECT_EQ(t.Pixel(10, 50), NamedTexel(49, 9));  // 12,750
  EXPECT_TRUE(t.ChangedColumns(100).empty());
}

TEST_P(BumpFormTest, AllCornerOrdersFillTheSamePixels) {
  const std::vector<uint8_t> bump = testing::RandomBump(5);
  const std::vector<uint32_t> slopes = testing::SlopesOf(bump);
  const TexEnvCorner corners[3] = {{Point(100, 37), 900, Coord(3, 500), Coord(40, 470)},
                                   {Point(431, 200), 1100, Coord(511, 17), Coord(300, 255)},
                                   {Point(17, 333), 1020, Coord(250, 260), Coord(480, 20)}};
  testing::ExpectAllCornerOrdersMatch(corners, 300, [&](const auto& c, TestTargets& t) {
    forms_.bumpTriangle(c, slopes.data(), Named().data(), t.Target());
  });
}

// Far-off triangles with any coordinates against a row-by-row walk with the same slope rules; every read stays
// inside the maps (the sanitizer build checks the maps' bounds) and every write inside the targets.
TEST_P(BumpFormTest, HugeTrianglesEqualRowByRowWalk) {
  using Values = std::array<int32_t, 5>;                        // u, v, s, t, depth, 24.8
  const std::vector<uint8_t> bump = testing::RandomBump(8, 8);  // low heights, so that most light positions stay inside
  const std::vector<uint32_t> slopes = testing::SlopesOf(bump);
  testing::ExpectHugeTrianglesMatchReference(
      31, testing::IntDepthClear,
      [&](std::mt19937& rng, const ScreenPoint(&p)[3], RasterTarget fast, RasterTarget reference) {
        uint32_t tex[3], env[3];
        int16_t z[3];
        Values v[3];
        for (int k = 0; k < 3; ++k) {
          tex[k] = rng();
          env[k] =
              rng() % 8 == 0 ? rng() : Coord(static_cast<int>(rng() % 400) + 50, static_cast<int>(rng() % 400) + 50);
          z[k] = static_cast<int16_t>(static_cast<int32_t>(rng() % 65536) - 32768);
          v[k] = {static_cast<int32_t>(tex[k] & 0xFFFF) * 256, static_cast<int32_t>(tex[k] >> 16) * 256,
                  static_cast<int32_t>(env[k] & 0xFFFF) * 256, static_cast<int32_t>(env[k] >> 16) * 256, z[k] * 256};
        }
        forms_.bumpTriangle({{p[0], z[0], tex[0], env[0]}, {p[1], z[1], tex[1], env[1]}, {p[2], z[2], tex[2], env[2]}},
                            slopes.data(), Named().data(), fast);
        testing::ReferenceWalk(
            p, v,
            [](const Values& a, const Values& b, int16_t dy) {
              Values s;
              const float k = 255.0f * (1.0f / static_cast<float>(dy));
              for (int i = 0; i < 4; ++i) {
                const float step = static_cast<float>((b[i] >> 8) - (a[i] >> 8)) * k;
                s[i] = static_cast<int32_t>(std::nearbyint(step));
              }
              s[4] = DivTrunc(static_cast<int16_t>((b[4] >> 8) - (a[4] >> 8)) * 256, dy);
              return s;
            },
            [](Values& a, const Values& s) {
              for (int i = 0; i < 5; ++i) a[i] = WrapAdd(a[i], s[i]);
            },
            [&](int16_t y, int16_t xl, const Values& l, int16_t xs, const Values& s) {
              DrawBumpSpanScalar(y, End(xl, l[0], l[1], l[2], l[3], l[4]), End(xs, s[0], s[1], s[2], s[3], s[4]),
                                 bump.data(), Named().data(), reference);
            });
      });
}

}  // namespace
}  // namespace kalvor
