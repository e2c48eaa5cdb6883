// Whole frames through RenderFrame on small hand-made meshes: clears, rotation, projection and the dispatch
// of the modes whose receivers draw something checkable on their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "pipeline/face_dispatch.h"
#include "raster/plain_line.h"

namespace kalvor {
namespace {

constexpr uint32_t White = 0xFFFFFFFFu;
constexpr uint32_t Opaque = 0xFF000000u;

uint32_t Texel(uint32_t row, uint32_t column) { return row * 512 + column; }

// A scene at scale 100: a vertex (X, Y, Z) lands on pixel (600 + 100 X, 337 + 100 Y) in the unrotated frame 0.
class RenderFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mesh_ = std::make_unique<Mesh>();
    maps_ = std::make_unique<SurfaceMaps>();
    targets_ = std::make_unique<RenderTargets>();
    for (uint32_t i = 0; i < MapTexels; ++i) maps_->ShadeMap[i] = i;
    view_.scale = 100.0f;
  }

  void AddVertex(float x, float y, float z, Float3 normal = {0.0f, 0.0f, -1.0f}) {
    mesh_->Vertices[mesh_->VertexCount] = Float3{x, y, z};
    mesh_->VertexNormals[mesh_->VertexCount] = normal;
    ++mesh_->VertexCount;
  }
  void AddFace(uint16_t a, uint16_t b, uint16_t c) { mesh_->Faces[mesh_->FaceCount++] = FaceIndices{a, b, c}; }

  void Render(RenderMode mode, uint32_t counter = 0) {
    view_.mode = mode;
    RenderFrame(view_, counter, *mesh_, *maps_, *targets_, RasterOptions{});
  }

  uint32_t Pixel(int x, int y) const { return targets_->FrameBuffer[y * FrameWidth + x]; }
  long Count(uint32_t value) const {
    return std::count(targets_->FrameBuffer, targets_->FrameBuffer + FramePixels, value);
  }

  ViewState view_;
  std::unique_ptr<Mesh> mesh_;
  std::unique_ptr<SurfaceMaps> maps_;
  std::unique_ptr<RenderTargets> targets_;
};

TEST_F(RenderFrameTest, EmptyMeshShowsTheClearedFrame) {
  std::fill(targets_->FrameBuffer, targets_->FrameBuffer + FramePixels, 0x12345678u);
  Render(1);
  EXPECT_EQ(Count(0), FramePixels);
  EXPECT_EQ(targets_->DepthBuffer[FramePixels - 1], IntegerDepthClear);
}

TEST_F(RenderFrameTest, TrailFadesThePreviousFrame) {
  std::fill(targets_->FrameBuffer, targets_->FrameBuffer + FramePixels, 0x64646464u);
  view_.trail = true;
  Render(1);
  EXPECT_EQ(Pixel(600, 300), 0x62626262u);
  EXPECT_EQ(Pixel(600, 674), 0x64646464u);
}

TEST_F(RenderFrameTest, PointsFollowTheFrameRotation) {
  AddVertex(0.5f, 0.0f, 0.0f);
  AddVertex(0.0f, 0.5f, 0.0f);
  AddFace(0, 0, 0);
  AddFace(1, 1, 1);
  Render(0);
  EXPECT_EQ(Pixel(650, 337), White);
  EXPECT_EQ(Pixel(600, 387), White);
  EXPECT_EQ(Count(White), 2);
  // A quarter turn about the vertical axis takes (0.5, 0, 0) to the centre column; b = 2a turns y half-way.
  Render(0, 64);
  EXPECT_EQ(Pixel(600, 337), White);
  EXPECT_EQ(Pixel(600, 287), White);
  EXPECT_EQ(Count(White), 2);
  // The heart keeps a fixed 10 degree tilt: y 0.5 becomes 0.49240387.
  view_.object = 1;
  Render(0);
  EXPECT_EQ(Pixel(600, 386), White);
}

TEST_F(RenderFrameTest, FlatModesTakeTheTransposedMeanNormalColour) {
  AddVertex(-1.0f, -1.0f, 0.0f, Float3{1.0f, 0.0f, 0.0f});
  AddVertex(1.0f, -1.0f, 0.0f, Float3{1.0f, 0.0f, 0.0f});
  AddVertex(0.0f, 1.0f, 0.0f, Float3{1.0f, 0.0f, 0.0f});
  AddFace(0, 1, 2);
  Render(1);
  EXPECT_EQ(Pixel(600, 300), Texel(510, 255) | Opaque);
  // Mode 1 keeps 16.16 depths: z = 1000 at the centre.
  EXPECT_EQ(targets_->DepthBuffer[300 * FrameWidth + 600], 1000 << 16);
  EXPECT_EQ(Pixel(600, 200), 0u);
}

TEST_F(RenderFrameTest, PlainLineDrawsEdgeZeroOneWhenBothEndsAreOnScreen) {
  // Corner 2 far off the screen does not matter.
  AddVertex(-1.0f, 0.0f, 0.0f);
  AddVertex(1.0f, 0.0f, 0.0f);
  AddVertex(0.0f, 90.0f, 0.0f);
  AddFace(0, 1, 2);
  Render(13);
  EXPECT_EQ(Pixel(500, 337), PlainLineColour);
  EXPECT_EQ(Pixel(699, 337), PlainLineColour);
  // Only the edge between corners 0 and 1, on row 337.
  const uint32_t* row = targets_->FrameBuffer + 337 * FrameWidth;
  EXPECT_EQ(Count(PlainLineColour), std::count(row, row + FrameWidth, PlainLineColour));
  // Modes 0 and 13 leave the depth buffer as cleared.
  EXPECT_TRUE(std::all_of(targets_->DepthBuffer, targets_->DepthBuffer + FramePixels,
                          [](int32_t d) { return d == IntegerDepthClear; }));
}

TEST_F(RenderFrameTest, PlainLineRejectsAFaceWithAnEndOffScreen) {
  AddVertex(-6.01f, 0.0f, 0.0f);  // x = -1
  AddVertex(1.0f, 0.0f, 0.0f);
  AddVertex(1.0f, 3.38f, 0.0f);   // y = 675
  AddFace(0, 1, 1);
  AddFace(1, 2, 1);
  Render(13);
  EXPECT_EQ(Count(0), FramePixels);
}

TEST_F(RenderFrameTest, FacesPointingPastTheVerticesReadNothingOutside) {
  AddVertex(0.5f, 0.5f, 0.0f);
  AddFace(0, 0, 0);
  AddFace(0, 9000, 65535);
  mesh_->FaceCount = 2;
  for (RenderMode mode = 0; mode < ModeCount; ++mode) {
    SCOPED_TRACE(int{mode});
    Render(mode);
  }
  Render(0);
  EXPECT_EQ(Pixel(650, 387), White);
}

}  // namespace
}  // namespace kalvor
