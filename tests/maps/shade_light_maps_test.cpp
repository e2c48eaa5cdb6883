#include "maps/shade_light_maps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/fixed_point.h"
#include "maps/surface_maps.h"
#include "scene/vector3.h"

namespace kalvor {
namespace {

uint32_t Texel(const std::vector<uint32_t>& map, int row, int column) { return map[row * MapSize + column]; }

Lights NormalizedInitialLights() {
  Lights lights = InitialLights;
  NormalizeLights(lights);
  return lights;
}

LightRecord Light(int16_t diffuse, int16_t ambient, int16_t specular, int16_t shininess) {
  LightRecord light = {};
  for (int k = 0; k < 3; ++k) {
    light.diffuse[k] = diffuse;
    light.ambient[k] = ambient;
    light.specular[k] = specular;
  }
  light.shininess = shininess;
  return light;
}

uint32_t Grey(uint32_t v) { return v | v << 8 | v << 16; }

TEST(ShadeLightTest, BlendsTheThreeTermsPerChannel) {
  struct Case {
    const char* name;
    LightRecord light;
    double t;
    uint32_t colour;
  };
  const Case cases[] = {
      // At t = 1 a channel reaches its specular weight exactly.
      {"initial light 2 at full intensity", InitialLights.light[2], 1.0, 0x00FFFF19},
      // At t = 0 a channel is specular * ambient / (diffuse + ambient + specular): 16.2, 26.7, 54.8.
      {"initial light 2 at zero intensity", InitialLights.light[2], 0.0, 0x00371B10},
      // 0.99^8 * 255 = 235.30 and 0.99^64 * 255 = 134.03: only the power term is weighted.
      {"exponent 8", Light(0, 0, 255, 5), 0.99, Grey(235)},
      {"exponent 64 for shininess 255", Light(0, 0, 255, 255), 0.99, Grey(134)},
      {"exponent 8 for shininess 254", Light(0, 0, 255, 254), 0.99, Grey(235)},
      {"exponent 8 for shininess -1", Light(0, 0, 255, -1), 0.99, Grey(235)},
      // 0.9^64 is 0.00118 where 0.9^8 is 0.43047.
      {"exponent 64 nearly removes the highlight", Light(0, 0, 255, 255), 0.9, Grey(0)},
      {"exponent 8 keeps it", Light(0, 0, 255, 5), 0.9, Grey(110)},
      // Halves round to even: 1 * 1 / 2 = 0.5 gives 0, 3 * 3 / 6 = 1.5 gives 2.
      {"half rounds down to even", Light(0, 1, 1, 5), 0.0, Grey(0)},
      {"half rounds up to even", Light(0, 3, 3, 5), 0.0, Grey(2)},
      // No ambient: (0.5^8 * 200 + 100 * 0.5) * 200 / 300 = 33.85.
      {"power and linear terms", Light(100, 0, 200, 5), 0.5, Grey(34)},
  };
  for (const Case& c : cases) EXPECT_EQ(ShadeLight(c.light, c.t), c.colour) << c.name;
}

class MapsFromInitialLights : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const Lights lights = NormalizedInitialLights();
    shade_ = new std::vector<uint32_t>(MapTexels, 0xDEADBEEFu);
    light_ = new std::vector<uint32_t>(MapTexels, 0xDEADBEEFu);
    BuildShadeMap(lights, shade_->data());
    BuildLightMap(lights, light_->data());
  }
  static void TearDownTestSuite() {
    delete shade_;
    delete light_;
  }
  static std::vector<uint32_t>* shade_;
  static std::vector<uint32_t>* light_;
};
std::vector<uint32_t>* MapsFromInitialLights::shade_ = nullptr;
std::vector<uint32_t>* MapsFromInitialLights::light_ = nullptr;

TEST_F(MapsFromInitialLights, ShadeMapTexels) {
  // Centre: light 0 has d = 1 exactly and is skipped; blue and green from light 1, red from light 2.
  EXPECT_EQ(Texel(*shade_, 256, 256), 0x005F8234u);
  EXPECT_EQ(Texel(*shade_, 128, 128), 0x00E3EFE3u);  // all from light 1, d = 0.9855986
  EXPECT_EQ(Texel(*shade_, 0, 0), 0u);               // every light skipped (d = 1, 1.633, 0)
}

TEST_F(MapsFromInitialLights, LightMapTexels) {
  EXPECT_EQ(Texel(*light_, 256, 256), 0xFF37FFFFu);  // light 0's centre plus the partial spots of 1 and 2
  EXPECT_EQ(Texel(*light_, 151, 151), 0xFFFFFFFFu);  // light 1's centre
  // Light 0 at offsets 255, -256 still adds its ambient colour; lights 1 and 2 are outside their squares.
  EXPECT_EQ(Texel(*light_, 0, 511), 0xFF010101u);
}

TEST_F(MapsFromInitialLights, EveryTexelWrittenWithItsAlpha) {
  for (int i = 0; i < MapTexels; ++i) {
    ASSERT_EQ((*shade_)[i] >> 24, 0u) << "shade texel " << i;
    ASSERT_EQ((*light_)[i] >> 24, 0xFFu) << "light texel " << i;
  }
}

TEST(LightMapTest, SpotIsFlatNearItsCentreAndFallsToAmbient) {
  // One light at the map centre; the other two far outside (offsets beyond 256 add nothing at all).
  Lights lights = {};
  lights.light[0] = Light(100, 10, 200, 5);
  lights.light[1] = lights.light[0];
  lights.light[2] = lights.light[0];
  SetLightDirection(lights.light[1], {2.0f, 2.0f, 0.0f});
  SetLightDirection(lights.light[2], {-3.0f, 0.0f, 0.0f});
  std::vector<uint32_t> map(MapTexels);
  BuildLightMap(lights, map.data());
  const uint32_t full = 0xFF000000u | Grey(200);
  const uint32_t ambient = 0xFF000000u | Grey(6);  // 200 * 10 / 310 = 6.45
  EXPECT_EQ(Texel(map, 256, 256), full);
  EXPECT_EQ(Texel(map, 256, 256 + 12), full);   // dist 12: t = 1.0008, clamped
  EXPECT_NE(Texel(map, 256, 256 + 13), full);   // dist 13: t = 0.9967
  EXPECT_EQ(Texel(map, 256, 0), ambient);       // dist 256: t = 0
  EXPECT_EQ(Texel(map, 0, 0), ambient);         // corner, dist 362: t clamped to 0
  // Light 1's spot centre is at column and row 768: even the map's last texel is 257 away on each axis.
  SetLightDirection(lights.light[0], {2.0f, 2.0f, 0.0f});
  BuildLightMap(lights, map.data());
  for (int i = 0; i < MapTexels; ++i) ASSERT_EQ(map[i], 0xFF000000u) << "texel " << i;
}

TEST(LightMapTest, OffsetIsRoundedAsAWhole) {
  // x = 0.498046875 puts the spot centre at column 383.5; X - 256 * x is rounded half to even, so column 383
  // (offset -0.5 -> 0) and column 384 (offset 0.5 -> 0) both sit at the centre, while rounding 256 * x first
  // would move the centre to 384 only.
  Lights lights = {};
  for (LightRecord& light : lights.light) {
    light = Light(1, 1, 250, 5);
    SetLightDirection(light, {0.498046875f, 0.0f, 0.0f});
  }
  std::vector<uint32_t> map(MapTexels);
  BuildLightMap(lights, map.data());
  const uint32_t full = 0xFF000000u | Grey(250);
  for (int column = 383 - 12; column <= 384 + 12; ++column) {
    EXPECT_EQ(Texel(map, 256, column), full) << "column " << column;
  }
  EXPECT_NE(Texel(map, 256, 383 - 13), full);
  EXPECT_NE(Texel(map, 256, 384 + 13), full);
}

TEST(ShadeMapTest, ZeroDirectionAddsNothing) {
  Lights lights = NormalizedInitialLights();
  for (LightRecord& light : lights.light) SetLightDirection(light, {0.0f, 0.0f, 0.0f});
  std::vector<uint32_t> map(MapTexels, 0x12345678u);
  BuildShadeMap(lights, map.data());
  for (int i = 0; i < MapTexels; ++i) ASSERT_EQ(map[i], 0u) << "texel " << i;
}

TEST(ShadeMapTest, ChannelsStayWithinTheLargestSpecularOfRandomLights) {
  RandomState state = 0;
  for (uint16_t seed : {0x0000, 0x1234, 0xBEEF}) {
    Lights lights = InitialLights;
    RandomizeLights(lights, state, seed);
    NormalizeLights(lights);
    uint32_t largest[3] = {0, 0, 0};
    for (const LightRecord& light : lights.light) {
      for (int k = 0; k < 3; ++k) largest[k] = std::max<uint32_t>(largest[k], light.specular[k]);
    }
    std::vector<uint32_t> shade(MapTexels), light(MapTexels);
    BuildShadeMap(lights, shade.data());
    BuildLightMap(lights, light.data());
    for (int i = 0; i < MapTexels; ++i) {
      for (int k = 0; k < 3; ++k) {
        ASSERT_LE((shade[i] >> (8 * k)) & 0xFFu, largest[k]) << "seed " << seed << " shade texel " << i;
        ASSERT_LE((light[i] >> (8 * k)) & 0xFFu, largest[k]) << "seed " << seed << " light texel " << i;
      }
    }
  }
}

// The maps texel by texel in the plain order: the normal, Dot3 and ShadeLight per light, the per-channel
// maximum of the low bytes. The builders work on several texels at once and must give these bytes.
uint32_t MergeLowBytes(uint32_t merged, uint32_t colour) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    out |= std::max((merged >> shift) & 0xFFu, (colour >> shift) & 0xFFu) << shift;
  }
  return out;
}

std::vector<uint32_t> ReferenceShadeMap(const Lights& lights) {
  std::vector<uint32_t> map(MapTexels);
  for (int r = 0; r < MapSize; ++r) {
    for (int c = 0; c < MapSize; ++c) {
      Float3 normal;
      normal.x = static_cast<float>((c - 256) / 256.0);
      normal.y = static_cast<float>((r - 256) / 256.0);
      const double x = normal.x, y = normal.y;
      normal.z = static_cast<float>(-std::sqrt(std::fabs(x * x + y * y - 1.0)));
      uint32_t texel = 0;
      for (const LightRecord& light : lights.light) {
        const double d = Dot3(LightDirection(light), normal);
        if (d <= 0.0 || d >= 1.0) continue;
        texel = MergeLowBytes(texel, ShadeLight(light, d));
      }
      map[r * MapSize + c] = texel;
    }
  }
  return map;
}

std::vector<uint32_t> ReferenceLightMap(const Lights& lights) {
  std::vector<uint32_t> map(MapTexels);
  for (int r = 0; r < MapSize; ++r) {
    for (int c = 0; c < MapSize; ++c) {
      uint32_t texel = 0;
      for (const LightRecord& light : lights.light) {
        const Float3 direction = LightDirection(light);
        const int32_t px = To16(static_cast<int16_t>(c - 256) - 256.0 * direction.x);
        const int32_t py = To16(static_cast<int16_t>(r - 256) - 256.0 * direction.y);
        if (px < -256 || py < -256 || px > 256 || py > 256) continue;
        double t = (256.0 - std::sqrt(static_cast<double>(px * px + py * py))) * static_cast<double>(1.05f) / 256.0;
        if (t >= 1.0) t = 1.0;
        if (t <= 0.0) t = 0.0;
        texel = MergeLowBytes(texel, ShadeLight(light, t));
      }
      map[r * MapSize + c] = texel | 0xFF000000u;
    }
  }
  return map;
}

TEST(MapBuildersTest, MatchTheTexelByTexelForm) {
  struct Case {
    const char* name;
    Lights lights;
  };
  std::vector<Case> cases = {{"initial lights", NormalizedInitialLights()}};
  RandomState state = 0;
  for (uint16_t seed : {0x0000, 0x4321}) {
    Lights lights = InitialLights;
    RandomizeLights(lights, state, seed);
    NormalizeLights(lights);
    cases.push_back({"random lights", lights});
  }
  // Exponent 64, a half-integer tie at t = 0 (5 * 5 / 10), weights whose 16-bit sum wraps so that channel
  // values leave the 16-bit range, and a NaN direction (every d is NaN: shaded, but every channel is -32768).
  Lights odd = NormalizedInitialLights();
  odd.light[0] = Light(0, 5, 5, 255);
  SetLightDirection(odd.light[0], {0.3f, -0.2f, -0.9f});
  odd.light[1] = Light(1, 1, 32767, 5);
  SetLightDirection(odd.light[1], {-0.6f, 0.1f, -0.7f});
  odd.light[2] = Light(20, 5, 200, 5);
  SetLightDirection(odd.light[2], {std::nanf(""), 0.5f, -0.5f});
  cases.push_back({"odd weights", odd});
  for (const Case& c : cases) {
    std::vector<uint32_t> shade(MapTexels, 0xDEADBEEFu), light(MapTexels, 0xDEADBEEFu);
    BuildShadeMap(c.lights, shade.data());
    BuildLightMap(c.lights, light.data());
    const std::vector<uint32_t> shadeWanted = ReferenceShadeMap(c.lights), lightWanted = ReferenceLightMap(c.lights);
    for (int i = 0; i < MapTexels; ++i) {
      ASSERT_EQ(shade[i], shadeWanted[i]) << c.name << ": shade texel " << i;
      ASSERT_EQ(light[i], lightWanted[i]) << c.name << ": light texel " << i;
    }
  }
}

}  // namespace
}  // namespace kalvor
