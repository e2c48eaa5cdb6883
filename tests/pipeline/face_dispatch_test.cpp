/*
 * Checks the small per-face helpers that turn normals into map coordinates and decide which points
 * and lines reach the screen. The look-up tests share a shade map whose texels hold their own
 * index, so an expected colour doubles as the row and column that was read. The plotting test
 * draws into a real frame and checks both the pixels and their number. The line test only asks for
 * the visibility verdict and draws nothing.
 */
#include "support/test_frame.h"
#include "pipeline/face_dispatch.h"

#include "pipeline/face_receivers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace kalvor {
namespace {

// Every texel holds its own index, so a look-up reveals the row and column it used.
std::unique_ptr<SurfaceMaps> IndexedMaps() {
  auto maps = std::make_unique<SurfaceMaps>();
  // Indices stay below 262144, so the top byte is zero and the 0xFF000000 that FlatColour adds can
  // be told apart from the texel.
  for (uint32_t i = 0; i < MapTexels; ++i) maps->ShadeMap[i] = i;
  return maps;
}

constexpr uint32_t Texel(uint32_t row, uint32_t column) { return row * 512 + column; }

// The expected values follow 255 * c + 255, so 0.7071 gives 435.31 and then 435. The two ties are
// needed together: 0.5 rules out rounding halves up (383), -0.5 rules out truncation (127).
TEST(NormalMapCoordTest, RoundsHalfwayToEven) {
  const struct {
    float c;
    int32_t coord;
  } cases[] = {{0.0f, 255}, {1.0f, 510}, {-1.0f, 0}, {0.5f, 382}, {-0.5f, 128}, {0.7071f, 435}};
  for (const auto& c : cases) EXPECT_EQ(NormalMapCoord(c.c), c.coord) << c.c;
}

TEST(EnvCoordTest, PacksSLowAndTHigh) {
  // 382.5 ties to 382, 127.5 ties to 128.
  EXPECT_EQ(MakeEnvCoord(Float3{0.5f, -0.5f, 0.7071f}), 382u | (128u << 16));
  EXPECT_EQ(MakeEnvCoord(Float3{1.0f, 0.0f, 0.0f}), 510u | (255u << 16));
}

// The flat colour takes its row from x and its column from y, the corner colour the other way
// round. For (1, 0, 0) that is texel 261375 against 131070. The facing normal hits 255 on both
// axes, so only the other normals can reveal a swap.
TEST(ShadeLookupTest, CornerColourAndFlatColourAreTransposed) {
  auto maps = IndexedMaps();
  const Float3 facing{0.0f, 0.0f, -1.0f};
  const Float3 right{1.0f, 0.0f, 0.0f};
  EXPECT_EQ(FlatColour(facing, facing, facing, maps->ShadeMap), Texel(255, 255) | 0xFF000000u);
  EXPECT_EQ(FlatColour(right, right, right, maps->ShadeMap), Texel(510, 255) | 0xFF000000u);
  EXPECT_EQ(ShadeColour(right, maps->ShadeMap), Texel(255, 510));
  EXPECT_EQ(ShadeColour(Float3{0.0f, 1.0f, 0.0f}, maps->ShadeMap), Texel(510, 255));
}

// The mean is used without bringing it back to unit length; normalised, x would be 0.7071 and the
// row 435 instead of 340.
TEST(ShadeLookupTest, FlatColourUsesTheMeanNormal) {
  auto maps = IndexedMaps();
  // Mean (1/3, 0, -1/3): row round(340) from x, column 255 from y.
  EXPECT_EQ(FlatColour(Float3{1, 0, 0}, Float3{0, 0, -1}, Float3{0, 0, 0}, maps->ShadeMap),
            Texel(340, 255) | 0xFF000000u);
  // Sum in corner order: (0.75 + 0.75 - 0.75) / 3 = 0.25 gives row 318.75 -> 319; mean y -0.25 gives 191.
  EXPECT_EQ(FlatColour(Float3{0.75f, 0, 0}, Float3{0.75f, -0.75f, 0}, Float3{-0.75f, 0, 0}, maps->ShadeMap),
            Texel(319, 191) | 0xFF000000u);
}

TEST(ShadeLookupTest, HostileNormalsStayInsideTheMap) {
  auto maps = IndexedMaps();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Float3 hostile[] = {{nan, nan, nan}, {inf, -inf, 0}, {1e9f, -1e9f, 0}, {3.0f, 3.0f, 0}};
  for (const Float3& n : hostile) {
    EXPECT_LT(ShadeColour(n, maps->ShadeMap), static_cast<uint32_t>(MapTexels));
    // The mask drops the opaque top byte, which alone would push the colour past MapTexels.
    EXPECT_LT(FlatColour(n, n, n, maps->ShadeMap) & 0xFFFFFFu, static_cast<uint32_t>(MapTexels));
  }
  // Row 1020, column 1020 wraps modulo 262144.
  EXPECT_EQ(ShadeColour(Float3{3.0f, 3.0f, 0}, maps->ShadeMap), (1020u * 512 + 1020) % 262144);
  EXPECT_EQ(ShadeColour(Float3{nan, nan, nan}, maps->ShadeMap), 0u);
}

struct PlotCase {
  int16_t x0, y0, x1, y1, x2, y2;
  RowBand band;
  // A value of -1 marks the band case, which expects corner 2 alone and so cannot be given as a
  // count from corner 0.
  int plotted;  // how many of the corners, counted from corner 0, are drawn
};

TEST(PlotPointsTest, AnOffScreenCornerHidesTheLaterCornersAndTheBandClipsWithoutHiding) {
  // Column 0 and row 0 count as off screen for points, while column 1199 and row 674 are still
  // drawn.
  const PlotCase cases[] = {
      {1, 1, 1199, 674, 600, 300, AllRows, 3},
      {0, 10, 20, 20, 30, 30, AllRows, 0},
      {10, 0, 20, 20, 30, 30, AllRows, 0},
      {10, 10, 1200, 20, 30, 30, AllRows, 1},
      {10, 10, 20, 20, 30, 675, AllRows, 2},
      {10, 10, -5, 20, 30, 30, AllRows, 1},
      // Corners 0 and 1 lie outside the band, corner 2 inside: only corner 2 is drawn.
      {10, 10, 20, 20, 30, 30, RowBand{25, 40}, -1},
  };
  auto frame = std::make_unique<RenderTargets>();
  for (const PlotCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1 << " " << c.x2 << ","
                                    << c.y2);
    // The frame is shared by all cases, so points left from the previous one would spoil the
    // counts.
    std::fill(frame->FrameBuffer, frame->FrameBuffer + FramePixels, 0u);
    const FrameSize size;
    const int32_t cells[3] = {PointCell(MakeScreenPoint(c.x0, c.y0), size), PointCell(MakeScreenPoint(c.x1, c.y1), size),
                              PointCell(MakeScreenPoint(c.x2, c.y2), size)};
    PlotPoints(cells, frame->FrameBuffer, c.band, size);
    const int16_t xs[3] = {c.x0, c.x1, c.x2}, ys[3] = {c.y0, c.y1, c.y2};
    if (c.plotted < 0) {
      EXPECT_EQ(frame->FrameBuffer[ys[2] * FrameWidth + xs[2]], 0xFFFFFFFFu);
      EXPECT_EQ(std::count(frame->FrameBuffer, frame->FrameBuffer + FramePixels, 0xFFFFFFFFu), 1);
      continue;
    }
    // Only corners expected on screen are indexed, so a coordinate such as -5 never reaches the
    // array. The total count then catches a later corner drawn although it should be hidden.
    for (int k = 0; k < c.plotted; ++k) EXPECT_EQ(frame->FrameBuffer[ys[k] * FrameWidth + xs[k]], 0xFFFFFFFFu) << k;
    EXPECT_EQ(std::count(frame->FrameBuffer, frame->FrameBuffer + FramePixels, 0xFFFFFFFFu), c.plotted);
  }
}

// Unlike points, a line may end at (0, 0). Each rejected case has a single coordinate out of
// range, so one missing bound is enough to fail it.
TEST(PlainLineVisibleTest, BothEndsMustLieOnTheScreen) {
  const struct {
    int16_t x0, y0, x1, y1;
    bool visible;
  } cases[] = {
      {1199, 674, 0, 0, true},   {-1, 10, 20, 20, false},  {10, 10, 20, 675, false}, {10, -1, 20, 20, false},
      {10, 10, 1200, 20, false}, {1200, 10, 20, 20, false}, {10, 675, 20, 20, false}, {10, 10, 20, -32768, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlainLineVisible(MakeScreenPoint(c.x0, c.y0), MakeScreenPoint(c.x1, c.y1), FrameSize{}), c.visible)
        << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
  }
}

}  // namespace
}  // namespace kalvor
