/*
 * Checks how the frame and depth buffers are made ready before drawing. The fade tests call
 * FadeFrame directly on heap-held frames and pin its output byte by byte, including its order of
 * work, since the fade runs in place and later pixels read neighbours that are already faded.
 * FadeFrameScalar serves as the reference on random content. The PrepareTargets tests then check
 * the choice above the fade: which depth value a mode clears to, and whether the old picture is
 * faded or wiped.
 */
#include "support/test_frame.h"
#include "pipeline/render_targets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "common/fixed_point.h"

namespace kalvor {
namespace {

// Frame buffers are large: keep them off the stack, 16-byte aligned as the fade needs.
struct Frame {
  alignas(16) uint32_t pixels[FramePixels];
};

std::unique_ptr<Frame> FilledFrame(uint32_t value) {
  auto frame = std::make_unique<Frame>();
  std::fill(frame->pixels, frame->pixels + FramePixels, value);
  return frame;
}

// The cast keeps the low byte of the pixel, which is the channel the single-pixel test lights.
uint8_t Blue(const Frame& f, int x, int y) { return static_cast<uint8_t>(f.pixels[y * FrameWidth + x]); }

TEST(FadeFrameTest, SinglePixelSpreadsUnevenly) {
  auto frame = FilledFrame(0);
  const int x = 600, y = 300;
  frame->pixels[y * FrameWidth + x] = 0x000000FF;
  // The spread is uneven because the pass works in place, from the top down and left to right, on
  // neighbours four pixels away. The pixels above and to the left see the full 255 and get 255 / 4
  // = 63. The centre then sees only those two, (63 + 63) / 4 = 31, and the one to its right sees
  // 31 and 15, giving 11.
  FadeFrame(frame->pixels, FrameSize{}, 1);
  EXPECT_EQ(Blue(*frame, x, y), 31);
  EXPECT_EQ(Blue(*frame, x, y - 1), 63);
  EXPECT_EQ(Blue(*frame, x - 4, y), 63);
  EXPECT_EQ(Blue(*frame, x + 4, y), 11);
  EXPECT_EQ(Blue(*frame, x, y + 1), 11);
  EXPECT_EQ(Blue(*frame, x - 4, y + 1), 15);
  // Channels never mix and the direct neighbours are not part of the average.
  EXPECT_EQ(frame->pixels[y * FrameWidth + x] & 0xFFFFFF00u, 0u);
  EXPECT_EQ(Blue(*frame, x + 1, y), 0);
  EXPECT_EQ(Blue(*frame, x - 1, y), 0);
}

TEST(FadeFrameTest, UniformFrameDarkensFromTheTop) {
  auto frame = FilledFrame(0x64646464);
  FadeFrame(frame->pixels, FrameSize{}, 1);
  const uint32_t* p = frame->pixels;
  // Copies one byte into all four channels: 98 becomes 0x62626262.
  auto all = [](uint8_t v) { return v * 0x01010101u; };
  for (int x = 0; x < FrameWidth; ++x) {
    SCOPED_TRACE(x);
    ASSERT_EQ(p[x], 0u);
    // Row 671 still comes out at 98, so row 672 must keep its old content until row 671 has been
    // averaged; blacked out earlier, it would pull that row down.
    ASSERT_EQ(p[672 * FrameWidth + x], 0u);
    ASSERT_EQ(p[673 * FrameWidth + x], all(100));
    ASSERT_EQ(p[674 * FrameWidth + x], all(100));
    // The first group has 0 above and to its left, so 200 / 4 = 50, less one, is 49. The next has
    // 49 on its left and reaches 62, and so on until 66. In row 2 the first group's left neighbour
    // is the end of row 1 (66), which gives 78.
    const uint8_t row1 = x < 4 ? 49 : x < 8 ? 62 : x < 12 ? 65 : 66;
    const uint8_t row2 = x < 4 ? 78 : x < 8 ? 84 : x < 12 ? 87 : 88;
    ASSERT_EQ(p[1 * FrameWidth + x], all(row1));
    ASSERT_EQ(p[2 * FrameWidth + x], all(row2));
  }
  // Here the fade has settled: 98 above and left, 100 right and below, average 99, less one.
  for (int y = 5; y <= 671; ++y) {
    for (int x = 0; x < FrameWidth; ++x) ASSERT_EQ(p[y * FrameWidth + x], all(98)) << x << "," << y;
  }
  // Row 3 settles at 95; row 4 is darker only where its left neighbour was (its first group).
  EXPECT_EQ(Blue(*frame, 600, 3), 95);
  EXPECT_LT(Blue(*frame, 0, 4), 98);
  EXPECT_EQ(Blue(*frame, 600, 4), 98);
}

TEST(FadeFrameTest, GroupedPassMatchesBytewiseReference) {
  std::mt19937 random(12345);
  auto grouped = std::make_unique<Frame>();
  for (uint32_t& px : grouped->pixels) px = static_cast<uint32_t>(random());
  // Saturated and empty patches exercise the rounding at both ends of the byte range.
  std::fill(grouped->pixels + 100 * FrameWidth, grouped->pixels + 110 * FrameWidth, 0xFFFFFFFFu);
  std::fill(grouped->pixels + 200 * FrameWidth, grouped->pixels + 201 * FrameWidth, 0x01010101u);
  auto reference = std::make_unique<Frame>(*grouped);
  // Both buffers carry over, so the second round starts from the once-faded frame and ends four
  // passes in.
  for (int passes : {1, 3}) {
    FadeFrame(grouped->pixels, FrameSize{}, passes);
    FadeFrameScalar(reference->pixels, FrameSize{}, passes);
    ASSERT_EQ(std::memcmp(grouped->pixels, reference->pixels, sizeof grouped->pixels), 0) << passes;
  }
}

TEST(FadeFrameTest, BottomRowsKeepTheirContentOverManyPasses) {
  auto frame = FilledFrame(0x80402010);
  FadeFrame(frame->pixels, FrameSize{}, 20);
  for (int x = 0; x < FrameWidth; ++x) {
    ASSERT_EQ(frame->pixels[673 * FrameWidth + x], 0x80402010u);
    ASSERT_EQ(frame->pixels[674 * FrameWidth + x], 0x80402010u);
  }
}

TEST(PrepareTargetsTest, DepthClearFollowsTheMode) {
  auto targets = std::make_unique<RenderTargets>();
  for (int mode = 0; mode < ModeCount; ++mode) {
    SCOPED_TRACE(mode);
    // 7 is neither clear value, so a cell the clear misses shows up.
    std::fill(targets->DepthBuffer, targets->DepthBuffer + FramePixels, 7);
    PrepareTargets(*targets, ModeAt(mode), false);
    const int32_t first = targets->DepthBuffer[0];
    EXPECT_TRUE(std::all_of(targets->DepthBuffer, targets->DepthBuffer + FramePixels,
                            [first](int32_t d) { return d == first; }));
    if (ModeAt(mode) == RenderMode::FloatDepthFlatShading) {
      EXPECT_EQ(BitsToFloat(static_cast<uint32_t>(first)), 6000.1f);
      EXPECT_EQ(static_cast<double>(BitsToFloat(static_cast<uint32_t>(first))), 6000.10009765625);
    } else {
      // 5000 in 16.16 fixed point: 5000 * 65536.
      EXPECT_EQ(first, 327680000);
    }
  }
}

TEST(PrepareTargetsTest, TrailFadesInsteadOfClearing) {
  auto targets = std::make_unique<RenderTargets>();
  std::fill(targets->FrameBuffer, targets->FrameBuffer + FramePixels, 0x64646464u);
  PrepareTargets(*targets, RenderMode::EnvironmentMapping, true);
  EXPECT_EQ(targets->FrameBuffer[300 * FrameWidth + 600], 0x62626262u);
  EXPECT_EQ(targets->FrameBuffer[674 * FrameWidth + 600], 0x64646464u);
  EXPECT_EQ(targets->DepthBuffer[0], IntegerDepthClear);

  // The buffer still holds the faded picture, so all zeros here can only come from a real clear.
  PrepareTargets(*targets, RenderMode::EnvironmentMapping, false);
  EXPECT_TRUE(std::all_of(targets->FrameBuffer, targets->FrameBuffer + FramePixels, [](uint32_t p) { return p == 0; }));
}

}  // namespace
}  // namespace kalvor
