#include "scene/normals_fitting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "scene/builtin_objects.h"
#include "scene/mesh_reader_3ds.h"
#include "scene/tex_coords.h"
#include "scene/vector3.h"
#include "scene_test_util.h"
#include "support/fixture_paths.h"
#include "support/model_writer.h"
#include "support/same_mesh.h"
#include "support/sample_models.h"

namespace kalvor {
namespace {

using testing::ExpectBits;
using testing::MeshOf;

TEST(FitToUnitBox, HeartIsCentredAndScaledByItsLongestHalfExtent) {
  auto mesh = std::make_unique<Mesh>();
  LoadHeartObject(*mesh);
  FitToUnitBox(mesh->VertexCount, mesh->Vertices.data());
  // Centres x 215, y 225, z 12.5; M = 380 - 215 = 165.
  const float r = 1.0f / 165.0f;
  for (int i = 0; i < HeartVertexCount; ++i) {
    const HeartVertex& raw = HeartVertexTable[i];
    ExpectBits(mesh->Vertices[i], (raw.x - 215.0f) * r, (raw.y - 225.0f) * r, (raw.z - 12.5f) * r);
  }
  EXPECT_NEAR(mesh->Vertices[58].x, 1.0f, 1e-6);
  EXPECT_NEAR(mesh->Vertices[52].x, -1.0f, 1e-6);
  EXPECT_EQ(VertexListEndWord(*mesh, 76), ListEnd);  // nothing after the last point is written
}

TEST(FitToUnitBox, SmallCases) {
  struct Case {
    const char* name;
    std::vector<Float3> in;
    std::vector<Float3> out;
  };
  const Case cases[] = {
      {"two points", {{0, 0, 0}, {4, 2, 2}}, {{-1, -0.5f, -0.5f}, {1, 0.5f, 0.5f}}},
      // M comes from the longest axis whichever it is, here z.
      {"longest axis z", {{1, 1, -6}, {3, 2, 2}}, {{-0.25f, -0.125f, -1}, {0.25f, 0.125f, 1}}},
      // M = 0: the points are only centred (scale 1), so they stay finite.
      {"one point", {{5, -3, 7}}, {{0, 0, 0}}},
      {"all equal", {{2, 2, 2}, {2, 2, 2}, {2, 2, 2}}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
      // The centre is computed in single precision: (2^24 + 1 + 2^24 + 3) / 2 rounds.
      {"centre in float", {{16777216.0f, 0, 0}, {16777220.0f, 0, 0}}, {{-1, 0, 0}, {1, 0, 0}}},
  };
  for (const Case& c : cases) {
    std::vector<Float3> points = c.in;
    points.push_back(Float3{99, 99, 99});  // past the count: must stay
    FitToUnitBox(static_cast<uint32_t>(c.in.size()), points.data());
    for (size_t i = 0; i < c.out.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << c.name << " point " << i);
      ExpectBits(points[i], c.out[i].x, c.out[i].y, c.out[i].z);
    }
    ExpectBits(points.back(), 99, 99, 99);
  }
}

TEST(FitToUnitBox, UsesTheSingleReciprocalOfM) {
  // M = 3: x * (1/3) differs from x / 3 for some x; the fit multiplies by the rounded reciprocal.
  std::vector<Float3> points = {{-3, 0, 0}, {3, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  FitToUnitBox(4, points.data());
  const float r = 1.0f / 3.0f;
  ExpectBits(points[2], 1.0f * r, 0, 0);
  ExpectBits(points[3], 2.0f * r, 0, 0);
  ExpectBits(points[1], 3.0f * r, 0, 0);
}

TEST(FitToUnitBox, CountZeroTouchesNothing) {
  Float3 p{7, 8, 9};
  FitToUnitBox(0, &p);
  ExpectBits(p, 7, 8, 9);
}

TEST(BuildFaceNormals, FollowsTheRightHandRuleOnTheStoredOrder) {
  auto mesh = MeshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 0, 0}},
                     {{0, 1, 2}, {0, 2, 1}, {0, 1, 3}, {2, 2, 2}, {1, 2, 0}});
  BuildFaceNormals(*mesh);
  const Float3 expected[] = {{0, 0, 1}, {0, 0, -1}, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}};
  // Face 2 and 3 have coinciding corners: the zero vector. Face 4 rotates face 0's order: same normal.
  for (int f = 0; f < 5; ++f) {
    EXPECT_EQ(mesh->FaceNormals[f].x, expected[f].x) << f;
    EXPECT_EQ(mesh->FaceNormals[f].y, expected[f].y) << f;
    EXPECT_EQ(mesh->FaceNormals[f].z, expected[f].z) << f;
  }
  EXPECT_EQ(FaceListEndWord(*mesh, 5), ListEnd);
}

TEST(BuildFaceNormals, RoundsLikeTheReferenceBuild) {
  // A face whose normal loses its last bit when a float rounding between the steps is skipped.
  std::vector<Float3> v(3, Float3{0, 0, 0});
  v[1] = Float3{0x1.adc226p-3f, 0.0f, -0x1.55efep-5f};
  v[2] = Float3{v[1].x + -0x1.55097p-5f, 0x1.7122b8p-5f, v[1].z + -0x1.9babp-4f};
  auto mesh = MeshOf(v, {{0, 1, 2}});
  BuildFaceNormals(*mesh);
  ExpectBits(mesh->FaceNormals[0], 0x1.36e3d6p-4f, 0x1.d7a96ep-1f, 0x1.86bcc4p-2f);
}

TEST(BuildVertexNormals, AveragesTheNormalsOfTheFacesUsingAVertex) {
  // Vertex 0 is shared by a face with normal (0, 0, 1) and one with normal (1, 0, 0).
  auto mesh = MeshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}},
                     {{0, 1, 2}, {0, 3, 4}});
  BuildFaceNormals(*mesh);
  ExpectBits(mesh->FaceNormals[1], 1, 0, -0.0f);
  BuildVertexNormals(*mesh);
  const float h = static_cast<float>(0.5 / std::sqrt(0.5));
  EXPECT_NEAR(h, 0.7071f, 1e-4);
  ExpectBits(mesh->VertexNormals[0], h, 0, h);
  ExpectBits(mesh->VertexNormals[1], 0, 0, 1);
  ExpectBits(mesh->VertexNormals[3], 1, 0, 0);  // +0 + -0 in the sum
}

TEST(BuildVertexNormals, FaceNamingAVertexTwiceCountsOnce) {
  // Faces 1, 2 and 3 name vertex 0 twice, as corners a and b, b and c, a and c. Each face's normal points
  // another way, so a face counted twice for vertex 0 turns its normal.
  auto mesh = MeshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2}, {0, 0, 1}, {2, 0, 0}, {0, 1, 0}});
  mesh->FaceNormals[0] = Float3{0, 0, 1};
  mesh->FaceNormals[1] = Float3{1, 0, 0};
  mesh->FaceNormals[2] = Float3{0, 1, 0};
  mesh->FaceNormals[3] = Float3{0.5f, 0.5f, 0};
  BuildVertexNormals(*mesh);
  // Sum (1.5, 1.5, 1) over 4 faces, exact in float.
  Float3 expected{0.375f, 0.375f, 0.25f};
  Normalize3(expected);
  ExpectBits(mesh->VertexNormals[0], expected.x, expected.y, expected.z);
}

TEST(BuildVertexNormals, UnusedVertexIsNaNAndCancellingFacesGiveZero) {
  auto mesh = MeshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {5, 5, 5}}, {{0, 1, 2}, {0, 2, 1}});
  BuildFaceNormals(*mesh);
  BuildVertexNormals(*mesh);
  ExpectBits(mesh->VertexNormals[0], 0, 0, 0);
  EXPECT_TRUE(std::isnan(mesh->VertexNormals[3].x) && std::isnan(mesh->VertexNormals[3].y) &&
              std::isnan(mesh->VertexNormals[3].z));
  EXPECT_EQ(VertexListEndWord(*mesh, 4), ListEnd);
}

// The vertex normals as a search over every face for every vertex.
std::vector<Float3> QuadraticVertexNormals(const Mesh& mesh) {
  std::vector<Float3> normals(mesh.VertexCount);
  for (uint32_t v = 0; v < mesh.VertexCount; ++v) {
    Float3 sum{0, 0, 0};
    uint16_t count = 0;
    for (uint32_t f = 0; f < mesh.FaceCount; ++f) {
      const FaceIndices& face = mesh.Faces[f];
      if (face.a == v || face.b == v || face.c == v) {
        sum.x = sum.x + mesh.FaceNormals[f].x;
        sum.y = sum.y + mesh.FaceNormals[f].y;
        sum.z = sum.z + mesh.FaceNormals[f].z;
        ++count;
      }
    }
    normals[v] = Float3{static_cast<float>(sum.x / static_cast<double>(count)),
                        static_cast<float>(sum.y / static_cast<double>(count)),
                        static_cast<float>(sum.z / static_cast<double>(count))};
    Normalize3(normals[v]);
  }
  return normals;
}

// Also checks that BuildNormals, one pass over the faces, gives every bit of the two passes.
void ExpectVertexNormalsMatchQuadraticSearch(Mesh& mesh) {
  auto onePass = std::make_unique<Mesh>(mesh);
  BuildNormals(*onePass);
  BuildFaceNormals(mesh);
  BuildVertexNormals(mesh);
  EXPECT_TRUE(testing::SameMesh(*onePass, mesh));
  const std::vector<Float3> expected = QuadraticVertexNormals(mesh);
  for (uint32_t v = 0; v < mesh.VertexCount; ++v) {
    SCOPED_TRACE(::testing::Message() << "vertex " << v);
    ExpectBits(mesh.VertexNormals[v], expected[v].x, expected[v].y, expected[v].z);
  }
}

TEST(BuildVertexNormals, MatchesTheQuadraticSearchOnTheHeart) {
  auto mesh = std::make_unique<Mesh>();
  LoadHeartObject(*mesh);
  FitToUnitBox(mesh->VertexCount, mesh->Vertices.data());
  ExpectVertexNormalsMatchQuadraticSearch(*mesh);
}

void ExpectVertexNormalsMatchQuadraticSearchOnFile(const testing::Bytes& bytes) {
  const ModelImage file = testing::ExactImage(bytes);
  auto mesh = std::make_unique<Mesh>();
  Read3dsMesh(file, *mesh);
  ASSERT_GT(mesh->FaceCount, 1000);
  FitToUnitBox(mesh->VertexCount, mesh->Vertices.data());
  ExpectVertexNormalsMatchQuadraticSearch(*mesh);
}

TEST(BuildVertexNormals, MatchesTheQuadraticSearchOnTheTestModels) {
  // One larger than the store, with vertices that no kept face names, and many objects of shared corners.
  for (const testing::SampleModel& model : testing::TestModels()) {
    SCOPED_TRACE(model.fileName);
    ExpectVertexNormalsMatchQuadraticSearchOnFile(model.bytes);
  }
}

TEST(BuildVertexNormals, MatchesTheQuadraticSearchOnRealModels) {
  KALVOR_SKIP_WITHOUT_CORPUS();
  for (const char* name : {"jeep1.3ds", "pyramob.3DS"}) {
    SCOPED_TRACE(name);
    ExpectVertexNormalsMatchQuadraticSearchOnFile(testing::ReadFileBytes(testing::CorpusModel(name)));
  }
}

TEST(BuildVertexNormals, MatchesTheQuadraticSearchWithRepeatedIndicesAndUnusedVertices) {
  // Irregular values so that the order of the float additions shows in the sums.
  std::vector<Float3> vertices;
  for (int i = 0; i < 40; ++i) {
    vertices.push_back(Float3{std::sin(i * 1.7f) * 3.1f, std::cos(i * 0.9f) * 1.3f, std::sin(i * 0.37f) * 0.77f});
  }
  std::vector<FaceIndices> faces;
  for (uint16_t i = 0; i < 60; ++i) {
    const uint16_t a = (i * 7) % 31, b = (i * 11 + 3) % 31, c = (i * 5 + 1) % 31;  // vertices 31..39 unused
    faces.push_back(i % 9 == 0 ? FaceIndices{a, a, b} : i % 13 == 0 ? FaceIndices{b, c, b} : FaceIndices{a, b, c});
  }
  auto mesh = MeshOf(vertices, faces);
  ExpectVertexNormalsMatchQuadraticSearch(*mesh);
}

// The normals of a store in one plain loop: each face's normal from the vector primitives, each vertex's sum over
// the distinct vertices of its faces in face order, divided by its count in double and normalised.
void PlainNormals(const Mesh& mesh, std::vector<Float3>& faceNormals, std::vector<Float3>& vertexNormals) {
  faceNormals.assign(mesh.FaceCount, Float3{});
  vertexNormals.assign(mesh.VertexCount, Float3{0.0f, 0.0f, 0.0f});
  std::vector<uint32_t> uses(mesh.VertexCount, 0);
  for (uint32_t f = 0; f < mesh.FaceCount; ++f) {
    const FaceIndices& face = mesh.Faces[f];
    Float3 e1, e2;
    Difference3(e1, mesh.Vertices[face.b], mesh.Vertices[face.a]);
    Difference3(e2, mesh.Vertices[face.c], mesh.Vertices[face.b]);
    Cross3(faceNormals[f], e1, e2);
    Normalize3(faceNormals[f]);
    const uint32_t corners[3] = {face.a, face.b, face.c};
    for (int k = 0; k < 3; ++k) {
      if ((k > 0 && corners[k] == corners[0]) || (k > 1 && corners[k] == corners[1])) continue;
      if (corners[k] >= mesh.VertexCount) continue;  // no vertex of the store
      Float3& sum = vertexNormals[corners[k]];
      sum = Float3{sum.x + faceNormals[f].x, sum.y + faceNormals[f].y, sum.z + faceNormals[f].z};
      ++uses[corners[k]];
    }
  }
  for (uint32_t v = 0; v < mesh.VertexCount; ++v) {
    Float3& n = vertexNormals[v];
    const double count = uses[v];
    n = Float3{static_cast<float>(n.x / count), static_cast<float>(n.y / count), static_cast<float>(n.z / count)};
    Normalize3(n);
  }
}

// A store of many parts: irregular positions, shared vertices, counts that the parts do not divide evenly; faces
// that name vertices all over the store, or (`nearby`) only vertices near their own place, as a weld gives, the
// last ones wrapping round to the first vertices.
std::unique_ptr<Mesh> ManyPartsMesh(bool nearby) {
  MeshGeometry geometry;
  for (int i = 0; i < 70001; ++i) {
    geometry.vertices.push_back(Float3{std::sin(i * 1.7f) * 0.9f, std::cos(i * 0.9f) * 0.8f, std::sin(i * 0.37f) * 0.7f});
  }
  for (uint32_t i = 0; i < 90007; ++i) {
    const uint32_t c = i % 11 == 0 ? i % 70001 : (i * 13 + 5) % 69997;
    const uint32_t near = i * 7 / 9;
    geometry.faces.push_back(nearby ? FaceIndices{near % 70001, (near + 1 + i % 3) % 70001, (near + 2) % 70001}
                                    : FaceIndices{i % 70001, (i * 7 + 1) % 70001, c});
  }
  auto mesh = std::make_unique<Mesh>();
  AssignGeometry(*mesh, geometry);
  return mesh;
}

// The builders split into parts give the plain loop's bits, whatever order the parts run in (here in turn and last
// first) and for any number of threads they may use, each part running once; the texture coordinates are written
// for every vertex, the same either way.
TEST(BuildNormals, PartsInAnyOrderGiveThePlainLoopsBits) {
  for (bool nearby : {false, true}) {
    for (int participants : {2, 5, 20}) {
      SCOPED_TRACE(::testing::Message() << (nearby ? "nearby" : "scattered") << " faces, " << participants << " threads");
      auto inTurn = ManyPartsMesh(nearby);
      auto reversed = ManyPartsMesh(nearby);
      std::vector<Float3> faceNormals, vertexNormals;
      PlainNormals(*inTurn, faceNormals, vertexNormals);
      std::vector<int> runs;
      const PartRunner lastFirst(
          [&runs](int parts, const PartRunner::Work& work) {
            runs.assign(static_cast<size_t>(parts), 0);
            for (int part = parts - 1; part >= 0; --part) {
              ++runs[static_cast<size_t>(part)];
              work(part);
            }
          },
          participants);
      BuildNormals(*inTurn);
      BuildNormals(*reversed, lastFirst);
      EXPECT_EQ(std::count(runs.begin(), runs.end(), 1), static_cast<long>(runs.size()));
      EXPECT_GT(runs.size(), 2u);
      for (const Mesh* mesh : {inTurn.get(), reversed.get()}) {
        EXPECT_EQ(std::memcmp(mesh->FaceNormals.data(), faceNormals.data(), faceNormals.size() * sizeof(Float3)), 0);
        EXPECT_EQ(std::memcmp(mesh->VertexNormals.data(), vertexNormals.data(), vertexNormals.size() * sizeof(Float3)), 0);
      }
      for (TexMapping mapping : {TexMapping::Planar, TexMapping::Spherical}) {
        for (Mesh* mesh : {inTurn.get(), reversed.get()}) std::fill(mesh->TexCoords.begin(), mesh->TexCoords.end(), 0xDEADBEEFu);
        BuildTexCoords(*inTurn, mapping);
        BuildTexCoords(*reversed, mapping, lastFirst);
        EXPECT_EQ(std::count(inTurn->TexCoords.begin(), inTurn->TexCoords.end(), 0xDEADBEEFu), 0) << static_cast<int>(mapping);
        EXPECT_TRUE(testing::SameMesh(*inTurn, *reversed)) << static_cast<int>(mapping);
        EXPECT_EQ(std::count(runs.begin(), runs.end(), 1), static_cast<long>(runs.size()));
      }
    }
  }
}

}  // namespace
}  // namespace kalvor
