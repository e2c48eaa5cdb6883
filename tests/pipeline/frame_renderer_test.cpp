// Whole frames through the frame renderer on small hand-made meshes: clears, rotation, projection and the dispatch
// of the modes whose receivers draw something checkable on their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

#include "support/test_frame.h"
#include "common/fixed_point.h"

#include "pipeline/frame_renderer.h"
#include "raster/plain_line.h"
#include "support/per_corner_dispatch.h"

namespace kalvor {
namespace {

constexpr uint32_t White = 0xFFFFFFFFu;
constexpr uint32_t Opaque = 0xFF000000u;

uint32_t Texel(uint32_t row, uint32_t column) { return row * 512 + column; }

// A scene at scale 100: a vertex (X, Y, Z) lands on pixel (600 + 100 X, 337 + 100 Y) in the unrotated frame 0.
class FrameRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mesh_ = std::make_unique<Mesh>();
    maps_ = std::make_unique<SurfaceMaps>();
    targets_ = std::make_unique<RenderTargets>();
    renderer_ = std::make_unique<FrameRenderer>();
    // Each map tells its texels apart, and the maps apart by the top bits of the colour.
    for (uint32_t i = 0; i < MapTexels; ++i) {
      maps_->ShadeMap[i] = i;
      maps_->LightMap[i] = 0x400000u | i;
      maps_->TextureMap[i] = 0x800000u | i;
    }
    view_.scale = 100.0f;
  }

  void AddVertex(float x, float y, float z, Float3 normal = {0.0f, 0.0f, -1.0f}) {
    mesh_->Vertices[mesh_->VertexCount] = Float3{x, y, z};
    mesh_->VertexNormals[mesh_->VertexCount] = normal;
    ++mesh_->VertexCount;
  }
  void AddFace(uint16_t a, uint16_t b, uint16_t c) { mesh_->Faces[mesh_->FaceCount++] = FaceIndices{a, b, c}; }
  // The triangle (500, 237) (700, 237) (600, 437) at depth 1000 + 100 z, one normal at every corner.
  void AddTriangle(Float3 normal, float z = 0.0f) {
    AddVertex(-1.0f, -1.0f, z, normal);
    AddVertex(1.0f, -1.0f, z, normal);
    AddVertex(0.0f, 1.0f, z, normal);
    AddFace(0, 1, 2);
  }

  // Vertices with random positions, normals and texture coordinates, and faces over them; every fifth face has
  // its corner 0 beyond the vertex list (at the origin, with a zero normal).
  void AddRandomScene(unsigned seed, int vertices, int faces) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> coordinate(-1.2f, 1.2f);
    for (int i = 0; i < vertices; ++i) {
      Float3 n{coordinate(random), coordinate(random), coordinate(random)};
      AddVertex(coordinate(random), coordinate(random), coordinate(random), n);
      mesh_->TexCoords[i] = static_cast<uint32_t>(random() % 513) | (static_cast<uint32_t>(random() % 513) << 16);
    }
    for (int f = 0; f < faces; ++f) {
      auto corner = [&] { return static_cast<uint16_t>(random() % vertices); };
      const uint16_t first = f % 5 == 0 ? static_cast<uint16_t>(vertices + random() % 9000) : corner();
      AddFace(first, corner(), corner());
    }
  }

  void Render(RenderMode mode, uint32_t counter = 0) {
    view_.mode = mode;
    renderer_->Render(view_, counter, *mesh_, *maps_, *targets_, RasterOptions{});
  }

  bool SameTargets(const RenderTargets& other) const {
    return std::equal(other.FrameBuffer, other.FrameBuffer + FramePixels, targets_->FrameBuffer) &&
           std::equal(other.DepthBuffer, other.DepthBuffer + FramePixels, targets_->DepthBuffer);
  }

  uint32_t Pixel(int x, int y) const { return targets_->FrameBuffer[y * FrameWidth + x]; }
  long Count(uint32_t value) const {
    return std::count(targets_->FrameBuffer, targets_->FrameBuffer + FramePixels, value);
  }

  ViewState view_;
  std::unique_ptr<Mesh> mesh_;
  std::unique_ptr<SurfaceMaps> maps_;
  std::unique_ptr<RenderTargets> targets_;
  std::unique_ptr<FrameRenderer> renderer_;
};

TEST_F(FrameRendererTest, EmptyMeshShowsTheClearedFrame) {
  std::fill(targets_->FrameBuffer, targets_->FrameBuffer + FramePixels, 0x12345678u);
  Render(RenderMode::FlatShading);
  EXPECT_EQ(Count(0), FramePixels);
  EXPECT_EQ(targets_->DepthBuffer[FramePixels - 1], IntegerDepthClear);
}

TEST_F(FrameRendererTest, TrailFadesThePreviousFrame) {
  std::fill(targets_->FrameBuffer, targets_->FrameBuffer + FramePixels, 0x64646464u);
  view_.trail = true;
  Render(RenderMode::FlatShading);
  EXPECT_EQ(Pixel(600, 300), 0x62626262u);
  EXPECT_EQ(Pixel(600, 674), 0x64646464u);
}

TEST_F(FrameRendererTest, PointsFollowTheFrameRotation) {
  AddVertex(0.5f, 0.0f, 0.0f);
  AddVertex(0.0f, 0.5f, 0.0f);
  AddFace(0, 0, 0);
  AddFace(1, 1, 1);
  Render(RenderMode::Points);
  EXPECT_EQ(Pixel(650, 337), White);
  EXPECT_EQ(Pixel(600, 387), White);
  EXPECT_EQ(Count(White), 2);
  // A quarter turn about the vertical axis takes (0.5, 0, 0) to the centre column; b = 2a turns y half-way.
  Render(RenderMode::Points, 64);
  EXPECT_EQ(Pixel(600, 337), White);
  EXPECT_EQ(Pixel(600, 287), White);
  EXPECT_EQ(Count(White), 2);
  // The heart keeps a fixed 10 degree tilt: y 0.5 becomes 0.49240387.
  view_.object = ShownObject::Heart;
  Render(RenderMode::Points);
  EXPECT_EQ(Pixel(600, 386), White);
}

TEST_F(FrameRendererTest, FlatModesTakeTheTransposedMeanNormalColour) {
  AddTriangle(Float3{1.0f, 0.0f, 0.0f});
  Render(RenderMode::FlatShading);
  EXPECT_EQ(Pixel(600, 300), Texel(510, 255) | Opaque);
  // Mode 1 keeps 16.16 depths: z = 1000 at the centre.
  EXPECT_EQ(targets_->DepthBuffer[300 * FrameWidth + 600], 1000 << 16);
  EXPECT_EQ(Pixel(600, 200), 0u);
}

TEST_F(FrameRendererTest, FloatDepthModeTakesTheSameFlatColourAndFloatDepths) {
  AddTriangle(Float3{0.0f, 1.0f, 0.0f}, 0.25f);
  Render(RenderMode::FloatDepthFlatShading);
  EXPECT_EQ(Pixel(600, 300), Texel(255, 510) | Opaque);
  EXPECT_EQ(BitsToFloat(static_cast<uint32_t>(targets_->DepthBuffer[300 * FrameWidth + 600])), 1025.0f);
  EXPECT_EQ(BitsToFloat(static_cast<uint32_t>(targets_->DepthBuffer[0])), BitsToFloat(FloatDepthClearBits));
}

TEST_F(FrameRendererTest, GouraudModesTakeEachCornersShadeColour) {
  // Every corner has the normal (1, 0, 0): row 255 from y, column 510 from x, the transpose of the flat look-up.
  AddTriangle(Float3{1.0f, 0.0f, 0.0f});
  Render(RenderMode::GouraudShading);
  EXPECT_EQ(Pixel(600, 300) & 0xFFFFFFu, Texel(255, 510));
  EXPECT_EQ(targets_->DepthBuffer[300 * FrameWidth + 600], 1000 << 8);
  Render(RenderMode::GouraudLine);
  EXPECT_EQ(Pixel(600, 237) & 0xFFFFFFu, Texel(255, 510));
  EXPECT_EQ(targets_->DepthBuffer[237 * FrameWidth + 600], 1000 << 8);
  EXPECT_EQ(Pixel(600, 300), 0u);
}

TEST_F(FrameRendererTest, MappedModesReadTheirMapByEnvCoordOrTexCoord) {
  // s = 382, t = 128 for the light map; u = 7, v = 300 for the texture map.
  const Float3 normal{0.5f, -0.5f, 0.7071f};
  AddVertex(-1.0f, 0.0f, 0.0f, normal);
  AddVertex(1.0f, 0.0f, 0.0f, normal);
  AddVertex(0.0f, 1.0f, 0.0f, normal);
  AddFace(0, 1, 2);
  for (int i = 0; i < 3; ++i) mesh_->TexCoords[i] = 7u | (300u << 16);
  Render(RenderMode::EnvironmentMappedLine);
  EXPECT_EQ(Pixel(600, 337) & 0xFFFFFFu, 0x400000u | Texel(128, 382));
  Render(RenderMode::TexturedLine);
  EXPECT_EQ(Pixel(600, 337) & 0xFFFFFFu, 0x800000u | Texel(300, 7));
  EXPECT_EQ(targets_->DepthBuffer[337 * FrameWidth + 600], 1000 << 8);
  // The affine triangles of modes 3 and 5 take the same coordinates over the whole face.
  Render(RenderMode::EnvironmentMapping);
  EXPECT_EQ(Pixel(550, 360) & 0xFFFFFFu, 0x400000u | Texel(128, 382));
  Render(RenderMode::TextureMapping);
  EXPECT_EQ(Pixel(550, 360) & 0xFFFFFFu, 0x800000u | Texel(300, 7));
  EXPECT_EQ(targets_->DepthBuffer[360 * FrameWidth + 550], 1000 << 8);
}

TEST_F(FrameRendererTest, PlainLineDrawsEdgeZeroOneWhenBothEndsAreOnScreen) {
  // Corner 2 far off the screen does not matter.
  AddVertex(-1.0f, 0.0f, 0.0f);
  AddVertex(1.0f, 0.0f, 0.0f);
  AddVertex(0.0f, 90.0f, 0.0f);
  AddFace(0, 1, 2);
  Render(RenderMode::PlainLine);
  EXPECT_EQ(Pixel(500, 337), PlainLineColour);
  EXPECT_EQ(Pixel(699, 337), PlainLineColour);
  // Only the edge between corners 0 and 1, on row 337.
  const uint32_t* row = targets_->FrameBuffer + 337 * FrameWidth;
  EXPECT_EQ(Count(PlainLineColour), std::count(row, row + FrameWidth, PlainLineColour));
  // Modes 0 and 13 leave the depth buffer as cleared.
  EXPECT_TRUE(std::all_of(targets_->DepthBuffer, targets_->DepthBuffer + FramePixels,
                          [](int32_t d) { return d == IntegerDepthClear; }));
}

TEST_F(FrameRendererTest, PlainLineRejectsAFaceWithAnEndOffScreen) {
  AddVertex(-6.01f, 0.0f, 0.0f);  // x = -1
  AddVertex(1.0f, 0.0f, 0.0f);
  AddVertex(1.0f, 3.38f, 0.0f);   // y = 675
  AddFace(0, 1, 1);
  AddFace(1, 2, 1);
  Render(RenderMode::PlainLine);
  EXPECT_EQ(Count(0), FramePixels);
}

TEST_F(FrameRendererTest, FacesPointingPastTheVerticesReadNothingOutside) {
  AddVertex(0.5f, 0.5f, 0.0f);
  AddFace(0, 0, 0);
  AddFace(0, 9000, 65535);
  mesh_->FaceCount = 2;
  for (int m = 0; m < ModeCount; ++m) {
    const RenderMode mode = ModeAt(m);
    SCOPED_TRACE(m);
    Render(mode);
  }
  Render(RenderMode::Points);
  EXPECT_EQ(Pixel(650, 387), White);
}

// The renderer computes projections, EnvCoords and shade colours once per vertex; the per-corner path
// (ProjectFace and DispatchFace for every face) must give the same frame and depth buffer in every mode, for
// shared vertices, random normals and corners outside the vertex list.
TEST_F(FrameRendererTest, PerVertexValuesDrawWhatThePerCornerPathDraws) {
  AddRandomScene(4242, 60, 150);
  view_.scale = 250.0f;
  auto reference = std::make_unique<RenderTargets>();
  for (int m = 0; m < ModeCount; ++m) {
    const RenderMode mode = ModeAt(m);
    for (uint32_t counter : {0u, 37u}) {
      SCOPED_TRACE(::testing::Message() << "mode " << m << ", frame " << counter);
      Render(mode, counter);
      PrepareTargets(*reference, mode, false);
      RotatedVertices rotated;
      TransformMesh(*mesh_, ComputeFrameRotation(counter, view_.object), rotated);
      ProjectedFace face;
      for (uint32_t f = 0; f < mesh_->FaceCount; ++f) {
        ProjectFace(*mesh_, rotated, mesh_->Faces[f], ProjectionFor(view_.scale, FrameSize{}), face);
        testing::DispatchFace(face, mode, *mesh_, rotated, *maps_, *reference, RasterOptions{});
      }
      EXPECT_GT(FramePixels - Count(0), 40);  // mode 0 draws a point per vertex at most
      EXPECT_TRUE(SameTargets(*reference));
    }
  }
}

// The passes of a frame split into ranges, each pass's ranges in an order of their own, draw what one Render
// draws: no range reads a value another range of the same pass writes.
TEST_F(FrameRendererTest, PassesSplitIntoRangesDrawWhatOneRenderDraws) {
  AddRandomScene(77, 90, 200);
  view_.scale = 250.0f;
  auto split = std::make_unique<RenderTargets>();
  auto renderer = std::make_unique<FrameRenderer>();
  const int cuts[] = {0, 1, 17, 64, 65, 200};
  for (int m = 0; m < ModeCount; ++m) {
    SCOPED_TRACE(::testing::Message() << "mode " << m);
    view_.mode = ModeAt(m);
    Render(view_.mode, 21);
    renderer->Begin(view_, 21, *mesh_, *maps_, *split, RasterOptions{});
    ASSERT_EQ(renderer->VertexCount(), 90);
    ASSERT_EQ(renderer->FaceCount(), 200);
    // Vertex ranges from the last to the first, face ranges first to last.
    for (int r = 4; r >= 0; --r) renderer->ComputeVertices(std::min(cuts[r], 90), std::min(cuts[r + 1], 90));
    for (int r = 4; r >= 0; --r) renderer->PrepareFaces(cuts[r], cuts[r + 1]);
    for (int r = 0; r < 5; ++r) renderer->DrawFaces(cuts[r], cuts[r + 1]);
    EXPECT_GT(FramePixels - Count(0), 40);
    EXPECT_TRUE(SameTargets(*split));
  }
}

// Two renderers draw two different scenes with their passes interleaved: each frame is the one its renderer
// draws alone.
TEST_F(FrameRendererTest, TwoRenderersDrawSideBySide) {
  AddRandomScene(5, 70, 160);
  view_.scale = 250.0f;
  // The other scene: a second mesh at another zoom and rotation, into targets of its own.
  auto otherMesh = std::make_unique<Mesh>();
  std::swap(mesh_, otherMesh);
  AddRandomScene(6, 40, 90);
  std::swap(mesh_, otherMesh);
  ViewState otherView;
  otherView.scale = 180.0f;
  otherView.object = ShownObject::Heart;
  auto otherTargets = std::make_unique<RenderTargets>();
  auto alone = std::make_unique<RenderTargets>();
  auto first = std::make_unique<FrameRenderer>();
  auto second = std::make_unique<FrameRenderer>();
  for (int m = 0; m < ModeCount; ++m) {
    SCOPED_TRACE(::testing::Message() << "mode " << m);
    view_.mode = ModeAt(m);
    otherView.mode = ModeAt((m + 5) % ModeCount);
    first->Begin(view_, 3, *mesh_, *maps_, *targets_, RasterOptions{});
    second->Begin(otherView, 90, *otherMesh, *maps_, *otherTargets, RasterOptions{});
    first->ComputeVertices(0, first->VertexCount());
    second->ComputeVertices(0, second->VertexCount());
    first->PrepareFaces(0, first->FaceCount());
    second->PrepareFaces(0, second->FaceCount());
    first->DrawFaces(0, first->FaceCount());
    second->DrawFaces(0, second->FaceCount());

    // Each scene alone, by a renderer that has drawn nothing else in between.
    auto fresh = std::make_unique<FrameRenderer>();
    fresh->Render(otherView, 90, *otherMesh, *maps_, *alone, RasterOptions{});
    EXPECT_TRUE(std::equal(alone->FrameBuffer, alone->FrameBuffer + FramePixels, otherTargets->FrameBuffer));
    EXPECT_TRUE(std::equal(alone->DepthBuffer, alone->DepthBuffer + FramePixels, otherTargets->DepthBuffer));
    fresh->Render(view_, 3, *mesh_, *maps_, *alone, RasterOptions{});
    EXPECT_TRUE(SameTargets(*alone));
    EXPECT_GT(FramePixels - Count(0), 40);
  }
}

}  // namespace
}  // namespace kalvor
