#include "shell/startup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "maps/shade_light_maps.h"
#include "maps/texture_bump_maps.h"
#include "scene/model_source.h"
#include "shell/model_file.h"
#include "shell/session.h"
#include "support/fixture_paths.h"
#include "support/same_mesh.h"
#include "support/started_state.h"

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
  FileImage file;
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

// The maps baked on several threads at start-up and by Tab's rebuild (BuildLightMaps) are the one-thread maps, byte
// for byte, whatever the lights: the initial ones, random ones, and weights and directions at the edges (exponent
// 64, a 16-bit sum that wraps, a spot half off the map, a NaN direction); also on more threads than cores.
TEST(StartupThreadCountsTest, MapsAreTheOneThreadMapsOnEveryThreadCount) {
  std::vector<Lights> lightSets = {InitialLights};
  RandomState random = 0;
  for (uint16_t seed : {0x1234, 0xBEEF}) {
    Lights lights = InitialLights;
    RandomizeLights(lights, random, seed);
    lightSets.push_back(lights);
  }
  Lights odd = InitialLights;
  odd.light[0].shininess = 255;
  odd.light[1].specular[0] = 32767;
  odd.light[1].ambient[0] = 1;
  SetLightDirection(odd.light[1], {0.9f, -0.3f, -0.1f});
  SetLightDirection(odd.light[2], {std::nanf(""), 0.5f, -0.5f});
  lightSets.push_back(odd);
  const std::vector<uint8_t> empty = {0x4D, 0x4D};
  for (size_t set = 0; set < lightSets.size(); ++set) {
    // One thread, the maps built one after the other.
    auto one = ViewerWith(empty);
    one->lights = lightSets[set];
    one->random = static_cast<RandomState>(77 * set);
    RunStartupSequence(*one);
    Lights next = lightSets[(set + 1) % lightSets.size()];
    NormalizeLights(next);
    auto rebuilt = std::make_unique<SurfaceMaps>();
    BuildShadeMap(next, rebuilt->ShadeMap);
    BuildLightMap(next, rebuilt->LightMap);
    for (int threads : {2, 3, 8, 20}) {
      SCOPED_TRACE(::testing::Message() << "light set " << set << ", " << threads << " threads");
      auto many = ViewerWith(empty);
      many->renderer.SetThreads(threads);
      many->lights = lightSets[set];
      many->random = static_cast<RandomState>(77 * set);
      RunStartupSequence(*many);
      EXPECT_EQ(std::memcmp(&one->maps, &many->maps, sizeof(SurfaceMaps)), 0);
      EXPECT_EQ(many->random, one->random);
      many->lights = next;
      BuildLightMaps(*many);
      EXPECT_EQ(std::memcmp(rebuilt->ShadeMap, many->maps.ShadeMap, sizeof rebuilt->ShadeMap), 0);
      EXPECT_EQ(std::memcmp(rebuilt->LightMap, many->maps.LightMap, sizeof rebuilt->LightMap), 0);
    }
  }
}

// The mesh store built on several threads at start-up is the one-thread store, every byte: on a model large enough
// for several parts of each of the mesh's builders, also on more threads than cores.
TEST(StartupThreadCountsTest, MeshIsTheOneThreadMeshOnEveryThreadCount) {
  const std::string model = testing::GeneratedModel("torus_100k.ply");
  auto one = testing::StartedState(model);
  ASSERT_GT(one->mesh.FaceCount, 90000u);
  for (int threads : {2, 7, 20}) {
    auto many = std::make_unique<ViewerState>();
    many->renderer.SetThreads(threads);
    ASSERT_EQ(LoadModel(*many, model.c_str()), ModelFileStatus::Loaded);
    RunStartupSequence(*many);
    EXPECT_TRUE(testing::SameMesh(one->mesh, many->mesh)) << threads << " threads";
  }
}

}  // namespace
}  // namespace kalvor
