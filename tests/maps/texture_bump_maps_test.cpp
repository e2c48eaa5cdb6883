#include "maps/texture_bump_maps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "maps/surface_maps.h"
#include "raster/bump_slopes.h"
#include "raster/plain_line.h"

namespace kalvor {
namespace {

constexpr uint32_t LineColour = 0x0000FF00u;

std::vector<uint32_t> StripeTexture() {
  std::vector<uint32_t> map(MapTexels, 0x12345678u);
  BuildStripeTexture(map.data());
  return map;
}

// The heights BuildBumpMap makes; their slope table must be the one built from them.
std::vector<uint8_t> BuiltBump(BumpSource source, const std::vector<uint32_t>& texture, RandomState& random) {
  std::vector<uint8_t> bump(MapTexels, 7);
  std::vector<uint32_t> slopes(MapTexels, 0x12345678u), expected(MapTexels);
  BuildBumpMap(source, texture.data(), random, bump.data(), slopes.data());
  BuildBumpSlopes(bump.data(), expected.data());
  EXPECT_EQ(slopes, expected) << "the slope table was not built from the heights";
  return bump;
}

std::vector<uint32_t> LineArtTexture() {
  std::vector<uint32_t> map(MapTexels, 0x12345678u);  // whatever the previous texture left
  BuildLineArtTexture(map.data());
  return map;
}

TEST(StripeTextureTest, SixteenWhiteThenSixteenRedOnEveryRow) {
  const std::vector<uint32_t> map = StripeTexture();
  for (int r = 0; r < MapSize; ++r) {
    for (int c = 0; c < MapSize; ++c) {
      const uint32_t expected = (c % 32 < 16) ? 0xFFFFFFFFu : 0x00FF0000u;
      ASSERT_EQ(map[r * MapSize + c], expected) << "row " << r << " column " << c;
    }
  }
  EXPECT_EQ(map[MapTexels - 1], 0x00FF0000u);
}

TEST(LineArtTextureTest, GreenHeartWithinItsBoundsOnWhite) {
  const std::vector<uint32_t> map = LineArtTexture();
  int minColumn = MapSize, maxColumn = -1, minRow = MapSize, maxRow = -1, lineTexels = 0;
  for (int i = 0; i < MapTexels; ++i) {
    if (map[i] == LineArtBackground) continue;
    ASSERT_EQ(map[i], LineColour) << "texel " << i;
    ++lineTexels;
    minColumn = std::min(minColumn, i % MapSize);
    maxColumn = std::max(maxColumn, i % MapSize);
    minRow = std::min(minRow, i / MapSize);
    maxRow = std::max(maxRow, i / MapSize);
  }
  EXPECT_EQ(minColumn, 156);
  EXPECT_EQ(maxColumn, 356);
  EXPECT_EQ(minRow, 180);
  EXPECT_EQ(maxRow, 332);
  EXPECT_GT(lineTexels, 400);
  EXPECT_EQ(map[MapTexels - 1], 0x00FFFFFFu);  // the last texel is filled like all others
}

TEST(LineArtTextureTest, LeavesOtherTargetsAlone) {
  // The line art draws through its own target: a frame-sized target set up beforehand stays untouched.
  std::vector<uint32_t> frame(1200 * 675, 0);
  const LineTarget target{frame.data(), 1200};
  DrawPlainLine(target, {{0, 0}, {3, 0}});
  LineArtTexture();
  DrawPlainLine(target, {{0, 1}, {3, 1}});
  for (int i = 0; i < 1200 * 675; ++i) {
    const bool drawn = (i < 3) || (i >= 1200 && i < 1203);
    ASSERT_EQ(frame[i], drawn ? LineColour : 0u) << "cell " << i;
  }
}

TEST(BumpSourceTest, GreyOfTheTextureTruncated) {
  struct Case {
    const char* name;
    std::vector<uint32_t> texture;
    uint8_t light, dark;  // expected heights for white / red stripes or background / lines
    uint32_t lightTexel, darkTexel;
  };
  const Case cases[] = {
      {"stripes", StripeTexture(), 255, 85, 0xFFFFFFFFu, 0x00FF0000u},
      {"line art", LineArtTexture(), 255, 85, LineArtBackground, LineColour},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bump(MapTexels, 7);
    RandomState random = 0x1111;
    FillBumpSource(BumpSource::TextureGrey, c.texture.data(), random, bump.data());
    EXPECT_EQ(random, 0x1111) << c.name << ": the grey source draws nothing";
    for (int i = 0; i < MapTexels; ++i) {
      ASSERT_EQ(bump[i], c.texture[i] == c.lightTexel ? c.light : c.dark) << c.name << " texel " << i;
    }
  }
  // Alpha is ignored; the byte sum is divided by 3 truncating: (1 + 2 + 2) / 3 = 1, (0x80 * 3) / 3 = 0x80.
  std::vector<uint32_t> texture(MapTexels, 0xFF020201u);
  texture[1] = 0x00808080u;
  std::vector<uint8_t> bump(MapTexels);
  RandomState random = 0;
  FillBumpSource(BumpSource::TextureGrey, texture.data(), random, bump.data());
  EXPECT_EQ(bump[0], 1);
  EXPECT_EQ(bump[1], 0x80);
}

TEST(BumpSourceTest, NoiseContinuesTheGenerator) {
  std::vector<uint32_t> texture(MapTexels, 0);
  std::vector<uint8_t> bump(MapTexels);
  RandomState random = 0;
  FillBumpSource(BumpSource::Noise, texture.data(), random, bump.data());
  const uint8_t first[] = {18, 52, 88, 124, 129, 161};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(bump[i], first[i]) << "texel " << i;
  EXPECT_LE(*std::max_element(bump.begin(), bump.end()), 254);
  // One draw per texel: the state is where 262144 steps from 0 lead.
  RandomState expected = 0;
  for (int i = 0; i < MapTexels; ++i) RandomInRange(expected, 0, 1);
  EXPECT_EQ(random, expected);
}

TEST(BumpMapTest, NoiseMapIsTheSameFromStateZeroAndChangesLater) {
  std::vector<uint32_t> texture(MapTexels, 0);
  RandomState a = 0, b = 0;
  const std::vector<uint8_t> first = BuiltBump(BumpSource::Noise, texture, a);
  EXPECT_EQ(first, BuiltBump(BumpSource::Noise, texture, b));
  EXPECT_NE(first, BuiltBump(BumpSource::Noise, texture, b));
}

TEST(BumpMapTest, EqualHeightsStayEqual) {
  for (uint32_t grey : {0u, 1u, 85u, 254u, 255u}) {
    const std::vector<uint32_t> texture(MapTexels, grey | grey << 8 | grey << 16);
    RandomState random = 0;
    const std::vector<uint8_t> bump = BuiltBump(BumpSource::TextureGrey, texture, random);
    for (int i = 0; i < MapTexels; ++i) ASSERT_EQ(bump[i], grey) << "texel " << i;
  }
}

TEST(BumpSmoothingTest, SpikeAtTheFirstTexelVanishes) {
  // The own height is not averaged, and the pass is in place: texel 0 is replaced (by 0) before any
  // other texel reads it.
  std::vector<uint8_t> bump(MapTexels, 0);
  bump[0] = 200;
  SmoothBumpMap(bump.data());
  EXPECT_EQ(std::count(bump.begin(), bump.end(), 0), MapTexels);
}

TEST(BumpSmoothingTest, LastTexelReachesAroundTheRing) {
  // The last texel is the left neighbour of texel 0 and the upper neighbour of texel 511.
  std::vector<uint8_t> bump(MapTexels, 0);
  bump[MapTexels - 1] = 200;
  SmoothBumpMap(bump.data());
  EXPECT_EQ(bump[0], 50);
  EXPECT_EQ(bump[1], 12);  // its left neighbour, texel 0, already holds 50
  EXPECT_EQ(bump[2], 3);
  EXPECT_EQ(bump[3], 0);
  EXPECT_EQ(bump[511], 50);
  EXPECT_EQ(bump[512], 25);  // left neighbour 511 and upper neighbour 0 are both new (50): 100 / 4
}

// The same pass written with rows and columns: column 0's left neighbour is column 511 of the row above,
// column 511's right neighbour is column 0 of the row below, and rows wrap from 0 to 511.
void SmoothByRowsAndColumns(std::vector<uint8_t>& h) {
  auto at = [&](int r, int c) -> uint8_t& { return h[((r + MapSize) % MapSize) * MapSize + c]; };
  for (int r = 0; r < MapSize; ++r) {
    for (int c = 0; c < MapSize; ++c) {
      const int left = c > 0 ? at(r, c - 1) : at(r - 1, MapSize - 1);
      const int right = c < MapSize - 1 ? at(r, c + 1) : at(r + 1, 0);
      at(r, c) = static_cast<uint8_t>((left + right + at(r - 1, c) + at(r + 1, c)) / 4);
    }
  }
}

TEST(BumpSmoothingTest, FourPassesMatchTheRowAndColumnNeighbours) {
  std::vector<uint32_t> texture(MapTexels, 0);
  RandomState random = 0x2468;
  const std::vector<uint8_t> built = BuiltBump(BumpSource::Noise, texture, random);

  std::vector<uint8_t> expected(MapTexels);
  RandomState again = 0x2468;
  FillBumpSource(BumpSource::Noise, texture.data(), again, expected.data());
  for (int pass = 0; pass < 4; ++pass) SmoothByRowsAndColumns(expected);
  EXPECT_EQ(built, expected);
}

}  // namespace
}  // namespace kalvor
