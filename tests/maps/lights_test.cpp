/*
 * Tests the 16-bit random generator, the lights randomized from it, and the normalizing of light
 * directions. RandomInRange advances the state passed by reference and derives the draw from the
 * new state, so StepBack lets a test choose the state a draw will see. The light tests change a
 * copy of InitialLights and compare it with numbers worked out from the generator's steps. The
 * layout test pins the byte offsets of the packed records.
 */
#include "maps/lights.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace kalvor {
namespace {

// One step of the generator undone: rotate left by 3, then take back the increment.
uint16_t StepBack(uint16_t s) {
  // Shifts and subtraction run in int, so the casts cut back to 16 bits. For 0x1249 the rotation
  // gives 0x9248 and the subtraction 0; from 0 the subtraction wraps to 0x6DB8.
  const uint16_t rotated = static_cast<uint16_t>((s << 3) | (s >> 13));
  return static_cast<uint16_t>(rotated - 0x9248);
}

TEST(RandomInRangeTest, FirstStatesAndDrawsFromZero) {
  const uint16_t states[] = {0x1249, 0x3492, 0x58DB, 0x7D64, 0x81F5, 0xA287};
  const int32_t draws[] = {18, 52, 88, 124, 129, 161};
  RandomState state = 0;
  for (int i = 0; i < 6; ++i) {
    // The draw uses the state after the step: 255 * 0x1249 / 65536 is 18.2, cut to 18.
    EXPECT_EQ(RandomInRange(state, 0, 255), draws[i]) << "draw " << i;
    EXPECT_EQ(state, states[i]) << "draw " << i;
  }
}

TEST(RandomInRangeTest, StepIsAPermutationWithPeriod63331FromZeroAndTwoFixedPoints) {
  std::vector<bool> seen(65536, false);
  std::vector<uint16_t> fixedPoints;
  for (uint32_t s = 0; s < 65536; ++s) {
    RandomState state = static_cast<uint16_t>(s);
    RandomInRange(state, 0, 1);
    // With 65536 inputs and 65536 slots, no repeat also means that no state is left out.
    EXPECT_FALSE(seen[state]) << "state " << state << " reached twice";
    seen[state] = true;
    if (state == s) fixedPoints.push_back(state);
  }
  EXPECT_EQ(fixedPoints, (std::vector<uint16_t>{0x5E0A, 0x829C}));

  RandomState state = 0;
  int period = 0;
  // The bound ends the loop even if the state does not come back to 0.
  do {
    RandomInRange(state, 0, 1);
    ++period;
  } while (state != 0 && period <= 65536);
  EXPECT_EQ(period, 63331);
}

TEST(RandomInRangeTest, StaysBelowHiAndReturnsLoForSmallStates) {
  struct Range {
    int16_t lo, hi;
  };
  const Range ranges[] = {{0, 255}, {220, 255}, {100, 101}, {1, 2}, {0, 800}, {-400, 400}, {-3, -1}};
  for (const Range& range : ranges) {
    const uint32_t width = static_cast<uint32_t>(range.hi - range.lo);
    // lo is returned while width * s < 65536. For 0..255 the bound is 258: 257 * 255 = 65535 still
    // gives 0, 258 * 255 = 65790 gives 1.
    const uint32_t loBelow = (65536 + width - 1) / width;  // ceil(65536 / width)
    int32_t smallest = range.hi, largest = range.lo - 1;
    for (uint32_t s = 0; s < 65536; ++s) {
      RandomState state = StepBack(static_cast<uint16_t>(s));  // so that the new state is s
      const int32_t r = RandomInRange(state, range.lo, range.hi);
      ASSERT_EQ(state, s);
      EXPECT_EQ(r == range.lo, s < loBelow) << range.lo << ".." << range.hi << " state " << s;
      smallest = std::min(smallest, r);
      largest = std::max(largest, r);
    }
    EXPECT_EQ(smallest, range.lo);
    EXPECT_EQ(largest, range.hi - 1);
  }
}

// A light record copied out of the packed table, so that the test macros can bind references to its fields.
struct Light {
  Float3 direction;
  int diffuse[4], ambient[4], specular[4];
  int shininess;
};

Light Unpack(const LightRecord& record) {
  Light light;
  light.direction = LightDirection(record);
  for (int k = 0; k < 4; ++k) {
    light.diffuse[k] = record.diffuse[k];
    light.ambient[k] = record.ambient[k];
    light.specular[k] = record.specular[k];
  }
  light.shininess = record.shininess;
  return light;
}

// Marks the words that RandomizeLights must leave alone. specular[3] gets no mark because it is
// drawn like the other specular words.
Lights SentinelLights() {
  Lights lights = InitialLights;
  for (LightRecord& light : lights.light) {
    light.diffuse[3] = 77;
    light.ambient[3] = -5;
    light.shininess = 255;
  }
  return lights;
}

TEST(RandomizeLightsTest, DrawsInOrderFromTheSeed) {
  // From seed 0 the first six states are 0x1249, 0x3492, 0x58DB, 0x7D64, 0x81F5, 0xA287:
  // x = (floor(800 * s / 65536) - 400) / 400, y likewise, z = -floor(1000 * s / 65536) / 500,
  // then the specular words 220 + floor(35 * s / 65536).
  Lights lights = SentinelLights();
  // This old state must not matter: the expected values follow from seed 0.
  RandomState state = 0x4321;
  RandomizeLights(lights, state, 0);
  const Light light = Unpack(lights.light[0]);
  EXPECT_EQ(light.direction.x, static_cast<float>((57 - 400) / 400.0));
  EXPECT_EQ(light.direction.y, static_cast<float>((164 - 400) / 400.0));
  EXPECT_EQ(light.direction.z, static_cast<float>(-347 / 500.0));
  EXPECT_EQ(light.specular[0], 237);
  EXPECT_EQ(light.specular[1], 237);
  EXPECT_EQ(light.specular[2], 242);
}

TEST(RandomizeLightsTest, FixedPointSeedGivesTheSameFractionEverywhere) {
  // 0x5E0A maps to itself, so every draw is lo + floor((hi - lo) * 0x5E0A / 65536).
  Lights lights = SentinelLights();
  RandomState state = 0;
  RandomizeLights(lights, state, 0x5E0A);
  EXPECT_EQ(state, 0x5E0A);
  for (const LightRecord& record : lights.light) {
    const Light light = Unpack(record);
    EXPECT_EQ(light.direction.x, static_cast<float>((293 - 400) / 400.0));
    EXPECT_EQ(light.direction.y, static_cast<float>((293 - 400) / 400.0));
    EXPECT_EQ(light.direction.z, static_cast<float>(-367 / 500.0));
    for (int k = 0; k < 4; ++k) EXPECT_EQ(light.specular[k], 232);
    // 148 is 100 + floor(132 * 0x5E0A / 65536), with the specular weight 232 as upper end; 54 is 1
    // + floor(147 * 0x5E0A / 65536), with the diffuse weight 148 as upper end.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(light.diffuse[k], 148);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(light.ambient[k], 54);
  }
}

TEST(RandomizeLightsTest, ZeroDepthDrawGivesNegativeZero) {
  // Choose the seed so that the third step (the first z draw) lands on state 0.
  const uint16_t seed = StepBack(StepBack(StepBack(0)));
  Lights lights = InitialLights;
  RandomState state = 0;
  RandomizeLights(lights, state, seed);
  const Float3 d = LightDirection(lights.light[0]);
  EXPECT_EQ(d.z, 0.0f);
  // -0.0f compares equal to 0.0f, so the sign needs its own check.
  EXPECT_TRUE(std::signbit(d.z));
}

TEST(RandomizeLightsTest, WeightsAreOrderedAndSpareWordsKeptForEverySeed) {
  // Takes every seventh seed, 9363 in all, with fresh marks for each.
  for (uint32_t seed = 0; seed < 65536; seed += 7) {
    Lights lights = SentinelLights();
    RandomState state = 0;
    RandomizeLights(lights, state, static_cast<uint16_t>(seed));
    for (const LightRecord& record : lights.light) {
      const Light light = Unpack(record);
      for (int k = 0; k < 3; ++k) {
        ASSERT_GE(light.ambient[k], 1) << "seed " << seed;
        ASSERT_LT(light.ambient[k], light.diffuse[k]) << "seed " << seed;
        ASSERT_GE(light.diffuse[k], 100) << "seed " << seed;
        ASSERT_LT(light.diffuse[k], light.specular[k]) << "seed " << seed;
      }
      for (int k = 0; k < 4; ++k) {
        ASSERT_GE(light.specular[k], 220) << "seed " << seed;
        ASSERT_LE(light.specular[k], 254) << "seed " << seed;
      }
      ASSERT_EQ(light.diffuse[3], 77);
      ASSERT_EQ(light.ambient[3], -5);
      ASSERT_EQ(light.shininess, 255);
      const Float3 d = light.direction;
      // The bounds are values the draws can reach: at most 799 for x and y, (799 - 400) / 400 =
      // 0.9975, and at most 999 for z, -999 / 500 = -1.998.
      ASSERT_TRUE(d.x >= -1.0f && d.x <= 0.9975f && d.y >= -1.0f && d.y <= 0.9975f) << "seed " << seed;
      ASSERT_TRUE(d.z >= -1.998f && d.z <= 0.0f) << "seed " << seed;
    }
  }
}

TEST(LightsTest, RecordLayoutIsPacked) {
  EXPECT_EQ(offsetof(LightRecord, diffuse), 12u);
  EXPECT_EQ(offsetof(LightRecord, ambient), 20u);
  EXPECT_EQ(offsetof(LightRecord, specular), 28u);
  EXPECT_EQ(offsetof(LightRecord, shininess), 36u);
  // 38 is 36 plus one two-byte word. With the usual float alignment the record would be padded to
  // 40 bytes and the second light would start there.
  EXPECT_EQ(offsetof(Lights, light[1]), 38u);
  EXPECT_EQ(offsetof(Lights, light[2]), 76u);
}

TEST(NormalizeLightsTest, InitialDirectionsBecomeUnitLength) {
  Lights lights = InitialLights;
  NormalizeLights(lights);
  // Lights 1 and 2 point along (-1, -1, -2) and (1, 1, -2), of length sqrt(6) = 2.449: 1 / 2.449 =
  // 0.408 and 2 / 2.449 = 0.816.
  const float expected[3][3] = {{0.0f, 0.0f, -1.0f},
                                {-0.408248290f, -0.408248290f, -0.816496581f},
                                {0.408248290f, 0.408248290f, -0.816496581f}};
  for (int i = 0; i < 3; ++i) {
    const Light light = Unpack(lights.light[i]);
    const Light initial = Unpack(InitialLights.light[i]);
    const Float3 d = light.direction;
    EXPECT_FLOAT_EQ(d.x, expected[i][0]) << "light " << i;
    EXPECT_FLOAT_EQ(d.y, expected[i][1]) << "light " << i;
    EXPECT_FLOAT_EQ(d.z, expected[i][2]) << "light " << i;
    // Nothing but the direction changes.
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(light.diffuse[k], initial.diffuse[k]);
      EXPECT_EQ(light.ambient[k], initial.ambient[k]);
      EXPECT_EQ(light.specular[k], initial.specular[k]);
    }
    EXPECT_EQ(light.shininess, 5);
  }
}

// Dividing by a zero length would give NaN, which is unequal to 0 and would fail these checks.
TEST(NormalizeLightsTest, ZeroDirectionStaysZero) {
  Lights lights = InitialLights;
  SetLightDirection(lights.light[1], {0.0f, 0.0f, 0.0f});
  NormalizeLights(lights);
  const Float3 d = LightDirection(lights.light[1]);
  EXPECT_EQ(d.x, 0.0f);
  EXPECT_EQ(d.y, 0.0f);
  EXPECT_EQ(d.z, 0.0f);
}

}  // namespace
}  // namespace kalvor
