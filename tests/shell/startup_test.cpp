#include "shell/startup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "maps/shade_light_maps.h"
#include "maps/texture_bump_maps.h"
#include "scene/model_source.h"
#include "shell/model_file.h"
#include "support/fixture_paths.h"

namespace kalvor {
namespace {

std::unique_ptr<ViewerState> ViewerWith(const std::vector<uint8_t>& bytes) {
  auto state = std::make_unique<ViewerState>();
  ModelReadError error;
  EXPECT_TRUE(ReadModel(bytes.data(), bytes.size(), "model.3ds", ModelSourceOptions{}, state->model, state->meshReport,
                        error));
  state->view.scale = 1.0f;
  return state;
}

double Length(const Float3& v) { return std::sqrt(double{v.x} * v.x + double{v.y} * v.y + double{v.z} * v.z); }

TEST(StartupTest, BuildsAFittedLitTexturedScene) {
  FileBytes file;
  ASSERT_EQ(ReadModelFile(testing::GeneratedModel("many_objects.3ds").c_str(), file), ModelFileStatus::Loaded);
  auto state = ViewerWith(std::vector<uint8_t>(file.begin(), file.end()));
  RunStartupSequence(*state);
  EXPECT_EQ(state->view.scale, 337.0f);
  const Mesh& mesh = state->mesh;
  ASSERT_GT(mesh.VertexCount, 0);
  ASSERT_GT(mesh.FaceCount, 0);
  float extent = 0.0f;
  for (uint32_t i = 0; i < mesh.VertexCount; ++i) {
    const Float3& v = mesh.Vertices[i];
    extent = std::max({extent, std::abs(v.x), std::abs(v.y), std::abs(v.z)});
  }
  EXPECT_LE(extent, 1.0f);
  EXPECT_GT(extent, 0.5f);
  // Normals come from the fitted positions: unit length or zero.
  for (uint32_t i = 0; i < mesh.VertexCount; ++i) {
    const double n = Length(mesh.VertexNormals[i]);
    ASSERT_TRUE(n == 0.0 || std::abs(n - 1.0) < 1e-5) << i << " " << n;
  }
  // The lights are normalised before the maps are baked from them.
  for (const LightRecord& light : state->lights.light) EXPECT_NEAR(Length(light.direction), 1.0, 1e-6);
  auto expected = std::make_unique<SurfaceMaps>();
  BuildShadeMap(state->lights, expected->ShadeMap);
  BuildLightMap(state->lights, expected->LightMap);
  BuildStripeTexture(expected->TextureMap);
  EXPECT_TRUE(std::equal(expected->ShadeMap, expected->ShadeMap + MapTexels, state->maps.ShadeMap));
  EXPECT_TRUE(std::equal(expected->LightMap, expected->LightMap + MapTexels, state->maps.LightMap));
  EXPECT_TRUE(std::equal(expected->TextureMap, expected->TextureMap + MapTexels, state->maps.TextureMap));
  // The noise bump map is made and the generator has moved on from its start.
  EXPECT_FALSE(std::all_of(state->maps.BumpMap, state->maps.BumpMap + MapTexels, [](uint8_t b) { return b == 0; }));
  EXPECT_NE(state->random, 0);
  // Texture coordinates exist for the model: not all of them zero.
  EXPECT_FALSE(std::all_of(mesh.TexCoords.data(), mesh.TexCoords.data() + mesh.VertexCount, [](uint32_t t) { return t == 0; }));
}

TEST(StartupTest, MainChunkAloneGivesAnEmptyScene) {
  const std::vector<uint8_t> images[] = {{0x4D, 0x4D}, {0x4D, 0x4D, 0xFF, 0xFF, 0xFF, 0x7F}};
  for (const std::vector<uint8_t>& bytes : images) {
    auto state = ViewerWith(bytes);
    RunStartupSequence(*state);
    EXPECT_EQ(state->mesh.VertexCount, 0);
    EXPECT_EQ(state->mesh.FaceCount, 0);
    EXPECT_EQ(state->view.scale, 337.0f);
  }
}

}  // namespace
}  // namespace kalvor
