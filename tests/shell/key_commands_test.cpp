/*
 * Sends virtual keys to RunKeyCommand and checks both what each one changes in the viewer state
 * and what it must leave as it was. One viewer is started for the whole suite and kept as the
 * baseline; the tests press keys on clones of it and compare the clones with it. The comparisons
 * are mostly byte for byte, so a map or coordinate array that is rebuilt must come out identical
 * to count as unchanged. No platform takes part: clearing the strip and quitting show up as the
 * returned effect.
 */
#include "shell/key_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "raster/bump_slopes.h"
#include "scene/builtin_objects.h"
#include "shell/model_file.h"
#include "shell/startup.h"
#include "support/fixture_paths.h"
#include "support/same_mesh.h"
#include "support/started_state.h"

namespace kalvor {
namespace {

// A viewer after start-up with a model of many objects.
std::unique_ptr<ViewerState> StartedViewer() {
  return testing::StartedState(testing::GeneratedModel("many_objects.3ds"));
}

bool SameBytes(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }
// Same object: counts, faces and every array entry up to the counts (slots beyond them may hold stale data).
bool SameObject(const Mesh& a, const Mesh& b) {
  // The counts are taken from one mesh but used for both, which is sound because the && chain
  // compares the counts first and stops there if they differ. Face normals are compared for at
  // most DefaultCapacity faces, the faces themselves for all.
  const size_t v = a.VertexCount, f = a.FaceCount;
  return a.VertexCount == b.VertexCount && a.FaceCount == b.FaceCount &&
         SameBytes(a.Vertices.data(), b.Vertices.data(), v * sizeof(Float3)) &&
         SameBytes(a.Faces.data(), b.Faces.data(), f * sizeof(FaceIndices)) &&
         SameBytes(a.FaceNormals.data(), b.FaceNormals.data(), std::min<size_t>(f, DefaultCapacity) * sizeof(Float3)) &&
         SameBytes(a.VertexNormals.data(), b.VertexNormals.data(), v * sizeof(Float3)) &&
         SameBytes(a.TexCoords.data(), b.TexCoords.data(), v * sizeof(uint32_t));
}
// Covers the whole struct at once: texture, bump, slope, shade and light maps.
bool SameMaps(const SurfaceMaps& a, const SurfaceMaps& b) { return SameBytes(&a, &b, sizeof(SurfaceMaps)); }
bool SameLights(const Lights& a, const Lights& b) { return SameBytes(&a, &b, sizeof(Lights)); }
// The slope table the bump-mapped modes read is the one of the bump map's heights.
bool SlopesOfHeights(const SurfaceMaps& maps) {
  // Builds the slopes again from the stored heights and compares. A key that changed the heights
  // without rebuilding the slopes would fail here. The buffer of MapTexels entries has to be as
  // large as BumpSlopes, since the comparison runs over the size of the latter.
  std::vector<uint32_t> slopes(MapTexels);
  BuildBumpSlopes(maps.BumpMap, slopes.data());
  return SameBytes(slopes.data(), maps.BumpSlopes, sizeof maps.BumpSlopes);
}
// Compares field by field, so a field added to ViewState must be added here too or its changes go
// unnoticed. The scale is compared by its bits, with no tolerance.
bool SameView(const ViewState& a, const ViewState& b) {
  return a.mode == b.mode && a.trail == b.trail && a.object == b.object && a.texMapping == b.texMapping &&
         a.bumpSource == b.bumpSource && a.textureSource == b.textureSource &&
         std::memcmp(&a.scale, &b.scale, sizeof a.scale) == 0;
}

// Starting a viewer means reading a model and building its maps, so it is done once for the suite
// and each test clones the result.
class KeyCommandsTest : public ::testing::Test {
 protected:
  // release() hands ownership to the static pointer, which TearDownTestSuite deletes.
  static void SetUpTestSuite() { started_ = StartedViewer().release(); }
  static void TearDownTestSuite() { delete started_; }
  // A fresh copy of the started viewer.
  std::unique_ptr<ViewerState> Copy() const { return testing::CloneState(*started_); }
  // Shared by all tests of the suite and not const: a test that wrote through it would change the
  // baseline of those that run after it.
  static ViewerState* started_;
};
ViewerState* KeyCommandsTest::started_ = nullptr;

TEST_F(KeyCommandsTest, SpaceStepsThroughTheModesAndWraps) {
  auto state = Copy();
  EXPECT_EQ(state->view.mode, RenderMode::EnvironmentMappedLine);
  EXPECT_EQ(RunKeyCommand(*state, KeySpace), KeyEffect::ClearStrip);
  EXPECT_EQ(state->view.mode, RenderMode::TexturedLine);
  RunKeyCommand(*state, KeySpace);
  EXPECT_EQ(state->view.mode, RenderMode::PlainLine);
  RunKeyCommand(*state, KeySpace);
  EXPECT_EQ(state->view.mode, RenderMode::Points);
  // There are 14 modes, so 14 further steps lead back to the same one. The three steps before it
  // already crossed the wrap from the last mode to the first.
  for (int i = 0; i < 14; ++i) RunKeyCommand(*state, KeySpace);
  EXPECT_EQ(state->view.mode, RenderMode::Points);
}

// The steps multiply the starting 337 by 1.2 or 0.8. They do not undo each other: in then out
// gives 337 * 1.2 * 0.8 = 323.52, not 337.
TEST_F(KeyCommandsTest, ZoomRoundsEachStepToFloat) {
  const struct {
    // Unused second entries are zero, and count keeps them from being pressed.
    uint32_t keys[2];
    int count;
    float scale;
  } cases[] = {
      {{KeyF3}, 1, 404.40002f},
      {{KeyAdd}, 1, 404.40002f},
      {{KeyF4}, 1, 269.6f},
      {{KeySubtract}, 1, 269.6f},
      {{KeyF3, KeyF4}, 2, 323.52002f},
      {{KeyF3, KeyF3}, 2, 485.28006f},
  };
  for (const auto& c : cases) {
    auto state = Copy();
    for (int i = 0; i < c.count; ++i) EXPECT_EQ(RunKeyCommand(*state, c.keys[i]), KeyEffect::None);
    // Exact equality on purpose: the last digits differ if the product is carried in higher
    // precision from one step to the next.
    EXPECT_EQ(state->view.scale, c.scale) << c.keys[0] << " x" << c.count;
  }
}

TEST_F(KeyCommandsTest, EscapeQuitsAndOtherKeysChangeNothing) {
  const uint32_t inert[] = {0x26 /* Up */, 0x41 /* A */, 0x0D /* Return */, 0x77 /* F8 */, 0x6A, 0x6C, 0x00, 0xFFFF};
  for (uint32_t key : inert) {
    // A fresh clone for each key, so that one key's change cannot hide or undo another's.
    auto state = Copy();
    EXPECT_EQ(RunKeyCommand(*state, key), KeyEffect::None) << key;
    EXPECT_TRUE(SameView(state->view, started_->view)) << key;
    EXPECT_TRUE(testing::SameMesh(state->mesh, started_->mesh)) << key;
    EXPECT_TRUE(SameMaps(state->maps, started_->maps)) << key;
    EXPECT_TRUE(SameLights(state->lights, started_->lights)) << key;
    // A key that drew random numbers without using them would change nothing else, but would shift
    // the patterns made later.
    EXPECT_EQ(state->random, started_->random) << key;
  }
  auto state = Copy();
  EXPECT_EQ(RunKeyCommand(*state, KeyEscape), KeyEffect::Quit);
  EXPECT_TRUE(SameView(state->view, started_->view));
}

TEST_F(KeyCommandsTest, F1TogglesTheTrail) {
  auto state = Copy();
  RunKeyCommand(*state, KeyF1);
  EXPECT_TRUE(state->view.trail);
  RunKeyCommand(*state, KeyF1);
  EXPECT_FALSE(state->view.trail);
}

TEST_F(KeyCommandsTest, F2CyclesHeartTetrahedronAndTheReReadModel) {
  auto state = Copy();
  // Copied before the first F2, to compare after the whole cycle.
  const auto maps = std::make_unique<SurfaceMaps>(state->maps);
  RunKeyCommand(*state, KeyF2);
  EXPECT_EQ(state->view.object, ShownObject::Heart);
  EXPECT_EQ(state->mesh.VertexCount, HeartVertexCount);
  EXPECT_EQ(state->mesh.FaceCount, HeartFaceCount);
  RunKeyCommand(*state, KeyF2);
  EXPECT_EQ(state->view.object, ShownObject::Tetrahedron);
  EXPECT_EQ(state->mesh.VertexCount, 4);
  EXPECT_EQ(state->mesh.FaceCount, 4);
  // The tetrahedron is fitted, and its texture coordinates are rebuilt, not left from the heart.
  for (int i = 0; i < 4; ++i) {
    EXPECT_LE(std::abs(state->mesh.Vertices[i].x), 1.0f);
    EXPECT_LE(std::abs(state->mesh.Vertices[i].y), 1.0f);
  }
  // Reaches the tetrahedron by another way: only the object field says Heart, while the mesh is
  // still the loaded model. Equal coordinates from both ways mean that none were left over from
  // the mesh before.
  auto tetraFresh = Copy();
  tetraFresh->view.object = ShownObject::Heart;
  RunKeyCommand(*tetraFresh, KeyF2);
  EXPECT_TRUE(SameBytes(tetraFresh->mesh.TexCoords.data(), state->mesh.TexCoords.data(), 4 * sizeof(uint32_t)));
  RunKeyCommand(*state, KeyF2);
  EXPECT_EQ(state->view.object, ShownObject::LoadedModel);
  // Back to the loaded model: read again from the image and fitted as at start-up.
  EXPECT_TRUE(SameObject(state->mesh, started_->mesh));
  // A new object keeps the maps and lights.
  EXPECT_TRUE(SameMaps(state->maps, *maps));
  EXPECT_TRUE(SameLights(state->lights, started_->lights));
}

TEST_F(KeyCommandsTest, F2RestoresTheModelAsItWasRead) {
  auto state = Copy();
  // Sets only the field, so that a single F2 moves on to the loaded model.
  state->view.object = ShownObject::Tetrahedron;
  // Another geometry behind the same state: F2 back to the model shows what was read, without reading the file.
  state->model = MeshGeometry{{{0, 0, 0}, {4, 0, 0}, {0, 2, 0}}, {{0, 1, 2}}};
  // A path that cannot be opened: if F2 read the file again, the three vertices could not appear.
  state->modelPath = "/no/such/file.3ds";
  RunKeyCommand(*state, KeyF2);
  EXPECT_EQ(state->view.object, ShownObject::LoadedModel);
  ASSERT_EQ(state->mesh.VertexCount, 3u);
  ASSERT_EQ(state->mesh.FaceCount, 1u);
  // x runs from 0 to 4, so the middle is 2 and half the span is 2: (4 - 2) / 2 = 1.
  EXPECT_EQ(state->mesh.Vertices[1].x, 1.0f);  // fitted again: x spans -1 .. 1
  // Fitting works on the mesh, a separate copy, so returning to the model repeatedly starts from
  // the same numbers.
  EXPECT_EQ(state->model.vertices[1].x, 4.0f);  // the model itself is left as read
}

TEST_F(KeyCommandsTest, F5RebuildsTheTextureCoordinates) {
  auto state = Copy();
  RunKeyCommand(*state, KeyF5);
  EXPECT_EQ(state->view.texMapping, TexMapping::Spherical);
  // Bytes of the entries in use; slots beyond the vertex count are not compared.
  const size_t n = state->mesh.VertexCount * sizeof(uint32_t);
  EXPECT_FALSE(SameBytes(state->mesh.TexCoords.data(), started_->mesh.TexCoords.data(), n));
  RunKeyCommand(*state, KeyF5);
  EXPECT_EQ(state->view.texMapping, TexMapping::Planar);
  // The second press computes the coordinates anew from the vertices and must arrive at the very
  // same bytes.
  EXPECT_TRUE(SameBytes(state->mesh.TexCoords.data(), started_->mesh.TexCoords.data(), n));
}

TEST_F(KeyCommandsTest, F6AndF7RebuildTheBumpMap) {
  auto state = Copy();
  RunKeyCommand(*state, KeyF6);
  EXPECT_EQ(state->view.bumpSource, BumpSource::TextureGrey);
  EXPECT_FALSE(SameBytes(state->maps.BumpMap, started_->maps.BumpMap, MapTexels));
  // Checks the baseline first: the slopes already match the heights before any key is pressed.
  EXPECT_TRUE(SlopesOfHeights(started_->maps));
  EXPECT_TRUE(SlopesOfHeights(state->maps));
  EXPECT_TRUE(SameBytes(state->maps.TextureMap, started_->maps.TextureMap, sizeof state->maps.TextureMap));

  // A new clone, so that F7 runs with the bump source of start-up and not with the texture source
  // F6 has just chosen.
  auto lineArt = Copy();
  RunKeyCommand(*lineArt, KeyF7);
  EXPECT_EQ(lineArt->view.textureSource, TextureSource::LineArt);
  EXPECT_FALSE(SameBytes(lineArt->maps.TextureMap, started_->maps.TextureMap, sizeof lineArt->maps.TextureMap));
  // With the noise source F7 draws a new bump pattern, and the shading maps stay.
  EXPECT_FALSE(SameBytes(lineArt->maps.BumpMap, started_->maps.BumpMap, MapTexels));
  EXPECT_TRUE(SlopesOfHeights(lineArt->maps));
  EXPECT_TRUE(SameBytes(lineArt->maps.ShadeMap, started_->maps.ShadeMap, sizeof lineArt->maps.ShadeMap));
  // Kept aside because the next F7 overwrites the map.
  const auto firstBump = std::make_unique<SurfaceMaps>(lineArt->maps);
  RunKeyCommand(*lineArt, KeyF7);
  EXPECT_EQ(lineArt->view.textureSource, TextureSource::Stripes);
  // The stripes come back byte for byte, while the noise in the bump map is drawn anew and matches
  // neither press before.
  EXPECT_TRUE(SameBytes(lineArt->maps.TextureMap, started_->maps.TextureMap, sizeof lineArt->maps.TextureMap));
  EXPECT_FALSE(SameBytes(lineArt->maps.BumpMap, firstBump->BumpMap, MapTexels));
  EXPECT_TRUE(SlopesOfHeights(lineArt->maps));
}

TEST_F(KeyCommandsTest, TabWithAFixedSeedIsReproducible) {
  auto a = Copy();
  auto b = Copy();
  // With the seed fixed, both clones have to draw the same lights, and the maps made from them
  // must agree too.
  a->fixedSeed = b->fixedSeed = true;
  a->seed = b->seed = 4321;
  RunKeyCommand(*a, KeyTab);
  RunKeyCommand(*b, KeyTab);
  EXPECT_TRUE(SameLights(a->lights, b->lights));
  EXPECT_TRUE(SameMaps(a->maps, b->maps));
  // Guards against a Tab that does nothing, which would also leave the two clones equal.
  EXPECT_FALSE(SameLights(a->lights, started_->lights));
  EXPECT_FALSE(SameBytes(a->maps.ShadeMap, started_->maps.ShadeMap, sizeof a->maps.ShadeMap));
  EXPECT_FALSE(SameBytes(a->maps.LightMap, started_->maps.LightMap, sizeof a->maps.LightMap));
  // New lights keep the bump and texture maps and the mesh.
  EXPECT_TRUE(SameBytes(a->maps.BumpMap, started_->maps.BumpMap, MapTexels));
  EXPECT_TRUE(SameBytes(a->maps.TextureMap, started_->maps.TextureMap, sizeof a->maps.TextureMap));
  EXPECT_TRUE(testing::SameMesh(a->mesh, started_->mesh));

  auto other = Copy();
  other->fixedSeed = true;
  other->seed = 4322;
  RunKeyCommand(*other, KeyTab);
  // A seed one higher must give other lights; otherwise the equality above could hold with the
  // seed ignored.
  EXPECT_FALSE(SameLights(other->lights, a->lights));
}

}  // namespace
}  // namespace kalvor
