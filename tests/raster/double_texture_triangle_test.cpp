#include "support/test_frame.h"
#include "raster/double_texture_triangle.h"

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
using testing::Named;
using testing::NamedTexel;
using testing::Point;
using testing::TestTargets;

DoubleTextureSpanEnd End(int x, int32_t u, int32_t v, int32_t s, int32_t t, int32_t depth) {
  return {static_cast<int16_t>(x), u, v, s, t, depth};
}

using SpanFn = void (*)(int16_t, DoubleTextureSpanEnd, DoubleTextureSpanEnd, const uint32_t*, const uint32_t*,
                        const RasterTarget&);
// Every form of the span that runs here: four lanes, eight where the AVX2 unit runs, one pixel at a time.
std::vector<std::pair<const char*, SpanFn>> Forms() {
  return testing::WithEightLanes<SpanFn>(
      {{"groups of four", DrawDoubleTextureSpan}, {"one pixel at a time", DrawDoubleTextureSpanScalar}},
      testing::BumpLaneFormsOf(8).doubleTextureSpan);
}

// The grouped span and the triangle of four lanes, then of eight (skipped where they cannot run).
using DoubleTextureFormTest = testing::BumpLanesTest;
INSTANTIATE_TEST_SUITE_P(Lanes, DoubleTextureFormTest, ::testing::Values(4, 8), testing::LanesName);

const std::vector<uint32_t>& White() {
  static const std::vector<uint32_t> map = testing::Filled(0xFFFFFFFFu);
  return map;
}

// Every non-zero byte lowered by one: the product with a 0xFF byte.
uint32_t Lowered(uint32_t c) {
  uint32_t r = 0;
  for (int k = 0; k < 4; ++k) {
    const uint32_t b = (c >> (8 * k)) & 0xFF;
    r |= (b == 0 ? 0 : b - 1) << (8 * k);
  }
  return r;
}

TEST(ModulateColourTest, ByteProducts) {
  struct Case {
    uint32_t a, b, product;
  };
  const Case cases[] = {
      {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFEFEFEFEu},  // (255 x 255) >> 8 = 254
      {0xFF37FFFFu, 0x00FF0000u, 0x00360000u},  // blue 0, green 0, red (55 x 255) >> 8 = 54, alpha 0
      {0x01010101u, 0xFFFFFFFFu, 0x00000000u},  // 1 becomes 0
      {0x80402010u, 0x80808080u, 0x40201008u},  // each byte on its own: no carry between bytes
      {0x12345678u, 0x00000000u, 0x00000000u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ModulateColour(c.a, c.b), c.product) << std::hex << c.a << " x " << c.b;
    EXPECT_EQ(ModulateColour(c.b, c.a), c.product) << std::hex << c.b << " x " << c.a;
  }
  // The four-lane form equals four single products, against the per-byte definition.
  std::mt19937 rng(3);
  for (int n = 0; n < 200; ++n) {
    alignas(16) uint32_t a[4], b[4], p[4];
    for (int k = 0; k < 4; ++k) a[k] = rng(), b[k] = rng();
    simd::StoreS32(p, ModulateColours(simd::LoadS32(a), simd::LoadS32(b)));
    for (int k = 0; k < 4; ++k) {
      uint32_t expected = 0;
      for (int byte = 0; byte < 4; ++byte) {
        expected |= ((((a[k] >> (8 * byte)) & 0xFF) * ((b[k] >> (8 * byte)) & 0xFF)) >> 8) << (8 * byte);
      }
      ASSERT_EQ(ModulateColour(a[k], b[k]), expected);
      ASSERT_EQ(p[k], expected) << "lane " << k;
    }
  }
}

TEST(DoubleTextureSpanTest, TextureFromUAndVLightFromSAndT) {
  // u, v and s, t run apart over a group and three single pixels: texture row v, column u; light row t,
  // column s (not the transposed look-up of the bump modes).
  for (const auto& [name, span] : Forms()) {
    SCOPED_TRACE(name);
    TestTargets texture, light;
    const DoubleTextureSpanEnd a = End(20, 5 * 256, 300 * 256, 100 * 256, 7 * 256, 0);
    const DoubleTextureSpanEnd b = End(27, 12 * 256, 300 * 256, 100 * 256, 14 * 256, 0);
    span(3, a, b, Named().data(), White().data(), texture.Target());
    span(3, a, b, White().data(), Named().data(), light.Target());
    EXPECT_EQ(texture.ChangedColumns(3), ColumnRange(20, 26));
    for (int i = 0; i < 7; ++i) {
      EXPECT_EQ(texture.Pixel(20 + i, 3), Lowered(NamedTexel(300, 5 + i))) << "pixel " << i;
      EXPECT_EQ(light.Pixel(20 + i, 3), Lowered(NamedTexel(7 + i, 100))) << "pixel " << i;
    }
  }
}

TEST(DoubleTextureSpanTest, RoundedCoordinateSlopesTruncatedDepthSlopeAndClip) {
  for (const auto& [name, span] : Forms()) {
    SCOPED_TRACE(name);
    TestTargets t;
    // u and depth 0 .. 767 over 3 pixels: du = 256 (rounded), dz = 255 (truncated).
    span(2, End(0, 0, 9 * 256, 0, 0, 0), End(3, 767, 9 * 256, 0, 0, 767), Named().data(), White().data(), t.Target());
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(t.Pixel(i, 2), Lowered(NamedTexel(9, i))) << "pixel " << i;
      EXPECT_EQ(t.Depth(i, 2), 255 * i) << "pixel " << i;
    }
    // Clip over -50 .. 50: t, v and the depth advance 50 steps before column 0.
    span(8, End(-50, 0, 0, 0, 0, 0), End(50, 0, 100 * 256, 0, 200 * 256, 100000), Named().data(), Named().data(),
         t.Target());
    EXPECT_EQ(t.ChangedColumns(8), ColumnRange(0, 49));
    EXPECT_EQ(t.Pixel(0, 8), ModulateColour(NamedTexel(100, 0), NamedTexel(50, 0)));
    EXPECT_EQ(t.Depth(0, 8), 50000);
    EXPECT_EQ(t.Pixel(49, 8), ModulateColour(NamedTexel(198, 0), NamedTexel(99, 0)));
  }
}

TEST(DoubleTextureSpanTest, LookUpsWrapOverTheirMaps) {
  struct Case {
    const char* name;
    int32_t uLeft, uRight, v;  // 24.8, over 4 pixels
    int texel[4][2];           // row, column
  };
  const Case cases[] = {
      {"past column 511 into the next row", 510 * 256, 514 * 256, 5 * 256, {{5, 510}, {5, 511}, {6, 0}, {6, 1}}},
      {"past the last texel to texel 0", 510 * 256, 514 * 256, 511 * 256, {{511, 510}, {511, 511}, {0, 0}, {0, 1}}},
      // -256 >> 8 as unsigned is 0xFFFFFF: column 511 of the row above.
      {"negative u", -2 * 256, 2 * 256, 5 * 256, {{4, 510}, {4, 511}, {5, 0}, {5, 1}}},
  };
  for (const auto& [name, span] : Forms()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << name << ": " << c.name);
      TestTargets t;
      span(0, End(0, c.uLeft, c.v, 0, 0, 0), End(4, c.uRight, c.v, 0, 0, 0), Named().data(), White().data(),
           t.Target());
      for (int i = 0; i < 4; ++i) EXPECT_EQ(t.Pixel(i, 0), Lowered(NamedTexel(c.texel[i][0], c.texel[i][1])));
    }
  }
}

TEST(DoubleTextureSpanTest, OnlyTheThirdPixelOfAGroupPasses) {
  for (const auto& [name, span] : Forms()) {
    SCOPED_TRACE(name);
    TestTargets t(testing::IntDepthClear, 0xDEADBEEFu);
    for (int x = 0; x < 4; ++x) t.Depth(40 + x, 6) = x == 2 ? 5001 : 4999;
    span(6, End(40, 0, 0, 0, 0, 5000), End(44, 4 * 256, 0, 0, 0, 5000), Named().data(), White().data(), t.Target());
    EXPECT_EQ(t.ChangedColumns(6, 0xDEADBEEFu), std::vector<int>{42});
    EXPECT_EQ(t.Pixel(42, 6), Lowered(NamedTexel(0, 2)));
    for (int x = 0; x < 4; ++x) EXPECT_EQ(t.Depth(40 + x, 6), x == 2 ? 5000 : 4999) << "column " << 40 + x;
  }
}

// A group or single pixel in which no depth passes reads neither map and writes neither target.
TEST(DoubleTextureSpanTest, HiddenPixelsReadNoTexelAndWriteNothing) {
  testing::PageBlock texture(testing::MapTexels * sizeof(uint32_t)), light(testing::MapTexels * sizeof(uint32_t));
  testing::PageBlock frame(FramePixels * sizeof(uint32_t)), depth(FramePixels * sizeof(int32_t));
  ASSERT_TRUE(texture.Valid() && light.Valid() && frame.Valid() && depth.Valid());
  std::fill(depth.As<int32_t>(), depth.As<int32_t>() + FramePixels, -1);
  ASSERT_TRUE(texture.Protect(PROT_NONE) && light.Protect(PROT_NONE) && frame.Protect(PROT_READ) &&
              depth.Protect(PROT_READ));
  const RasterTarget target{frame.As<uint32_t>(), depth.As<int32_t>()};
  for (const auto& [name, span] : Forms()) {
    for (int width = 1; width <= 9; ++width) {
      span(3, End(0, 0, 0, 0, 0, 0), End(width, 0, 0, 0, 0, 0), texture.As<uint32_t>(), light.As<uint32_t>(), target);
    }
    span(674, End(-40, 511 * 256, 0, 0, 511 * 256, 5000), End(1300, 0, 511 * 256, 511 * 256, 0, 0),
         texture.As<uint32_t>(), light.As<uint32_t>(), target);
  }
  SUCCEED();
}

// Random spans over random depth rows, widths 1 .. 9 and then any: the grouped span gives the bytes of the
// one-pixel-at-a-time form, whichever pixels of each group pass.
TEST_P(DoubleTextureFormTest, GroupedEqualsPixelByPixel) {
  std::mt19937 rng(77);
  auto coord = [&] { return rng() % 4 ? static_cast<int32_t>(rng() % (512 * 256)) : static_cast<int32_t>(rng()); };
  auto z = [&] { return static_cast<int32_t>(rng() % 4000) + 254000; };
  TestTargets grouped, scalar;
  int partlyHidden = 0;
  for (int n = 0; n < 500; ++n) {
    const int width = n < 180 ? n / 20 + 1 : static_cast<int>(rng() % 1500);
    const int left = n < 180 ? static_cast<int>(rng() % 40) - 4 : static_cast<int>(rng() % 1600) - 300;
    const int y = static_cast<int>(rng() % FrameHeight);
    for (int x = 0; x < FrameWidth; ++x) {
      grouped.Depth(x, y) = scalar.Depth(x, y) = z();
      grouped.Pixel(x, y) = scalar.Pixel(x, y) = 0;
    }
    const DoubleTextureSpanEnd a = End(left, coord(), coord(), coord(), coord(), z());
    const DoubleTextureSpanEnd b = End(left + width, coord(), coord(), coord(), coord(), z());
    const bool swapEnds = rng() % 2;
    forms_.doubleTextureSpan(static_cast<int16_t>(y), swapEnds ? b : a, swapEnds ? a : b, Named().data(),
                             Named().data(), grouped.Target());
    DrawDoubleTextureSpanScalar(static_cast<int16_t>(y), swapEnds ? b : a, swapEnds ? a : b, Named().data(),
                                Named().data(), scalar.Target());
    ASSERT_TRUE(testing::RowsEqual(grouped, scalar, y)) << "left " << left << " width " << width;
    const size_t drawn = grouped.ChangedColumns(y).size();
    partlyHidden += drawn > 0 && static_cast<int>(drawn) < width ? 1 : 0;
  }
  EXPECT_GT(partlyHidden, 100);
}

TEST_P(DoubleTextureFormTest, NormalAlongXReadsTheLightMapAtRow255Column510) {
  // EnvCoord (510, 255) at every corner; the TexCoords lie outside the map and are not tested.
  TestTargets t;
  const uint32_t env = Coord(510, 255);
  forms_.doubleTextureTriangle({{Point(10, 10), 1000, Coord(600, 0), env},
                             {Point(300, 40), 1000, Coord(600, 0), env},
                             {Point(90, 250), 1000, Coord(600, 0), env}},
                            White().data(), Named().data(), t.Target());
  int drawn = 0;
  for (int y = 0; y < FrameHeight; ++y) {
    for (int x : t.ChangedColumns(y)) {
      ASSERT_EQ(t.Pixel(x, y), Lowered(NamedTexel(255, 510))) << x << "," << y;
      ASSERT_EQ(t.Depth(x, y), 256000) << x << "," << y;
      ++drawn;
    }
  }
  EXPECT_GT(drawn, 20000);
  EXPECT_TRUE(t.GuardsIntact());
}

TEST_P(DoubleTextureFormTest, EdgeCoordinatesStep255PerRow) {
  // Long edge (10, 0) .. (10, 100) with v from 0 to 100 and s from 0 to 200: on row 99 v = 25,245 (texture
  // row 98) and s = 99 x 510 = 50,490 (light column 197).
  TestTargets t;
  forms_.doubleTextureTriangle({{Point(10, 0), 0, Coord(4, 0), Coord(0, 3)},
                             {Point(60, 50), 0, Coord(4, 50), Coord(100, 3)},
                             {Point(10, 100), 0, Coord(4, 100), Coord(200, 3)}},
                            Named().data(), Named().data(), t.Target());
  EXPECT_EQ(t.ChangedColumns(99), std::vector<int>{10});
  EXPECT_EQ(t.Pixel(10, 99), ModulateColour(NamedTexel(3, 197), NamedTexel(98, 4)));
}

TEST_P(DoubleTextureFormTest, AllCornerOrdersFillTheSamePixels) {
  const TexEnvCorner corners[3] = {{Point(100, 37), 900, Coord(3, 500), Coord(40, 470)},
                                   {Point(431, 200), 1100, Coord(511, 17), Coord(300, 255)},
                                   {Point(17, 333), 1020, Coord(250, 260), Coord(480, 20)}};
  testing::ExpectAllCornerOrdersMatch(corners, 300, [&](const auto& c, TestTargets& t) {
    forms_.doubleTextureTriangle(c, Named().data(), Named().data(), t.Target());
  });
}

}  // namespace
}  // namespace kalvor
