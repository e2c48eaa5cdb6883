#include "pipeline/transform_projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "common/fixed_point.h"

namespace kalvor {
namespace {

struct RotationCase {
  uint32_t counter;
  ShownObject object;
  uint32_t cosA, sinA, cosB, sinB;
};

TEST(FrameRotationTest, BitPatternsAtKnownCounters) {
  const RotationCase cases[] = {
      {0, ShownObject::LoadedModel, 0x3F800000, 0x00000000, 0x3F800000, 0x00000000},
      {0, ShownObject::Tetrahedron, 0x3F800000, 0x00000000, 0x3F800000, 0x00000000},
      // 0.70710683 and 0.70710677; b = 2a is a quarter turn.
      {32, ShownObject::LoadedModel, 0x3F3504F4, 0x3F3504F3, 0x33A22169, 0x3F800000},
      // sinA is exactly 1 but cosA is 7.54979e-08, not 0; cosB is -1.
      {64, ShownObject::Tetrahedron, 0x33A22169, 0x3F800000, 0xBF800000, 0x34222169},
      {200, ShownObject::LoadedModel, 0x3E47C5B2, 0xBF7B14BF, 0xBF6C8362, 0xBEC3EF07},
      // The heart keeps its 10 degree tilt whatever the counter.
      {0, ShownObject::Heart, 0x3F800000, 0x00000000, 0x3F7C1C5C, 0x3E31D0D4},
      {64, ShownObject::Heart, 0x33A22169, 0x3F800000, 0x3F7C1C5C, 0x3E31D0D4},
  };
  for (const RotationCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "counter " << c.counter << " object " << static_cast<int>(c.object));
    const FrameRotation r = ComputeFrameRotation(c.counter, c.object);
    EXPECT_EQ(FloatToBits(r.cosA), c.cosA);
    EXPECT_EQ(FloatToBits(r.sinA), c.sinA);
    EXPECT_EQ(FloatToBits(r.cosB), c.cosB);
    EXPECT_EQ(FloatToBits(r.sinB), c.sinB);
  }
}

// Every frame's turn is the correctly rounded float of the exact cosine and sine, whatever this build's C
// library returns: extended precision (64 or 113 bits where long double has them) rounded once to a float.
TEST(FrameRotationTest, EveryCounterIsTheCorrectlyRoundedValue) {
  const long double step = BitsToFloat(0x3CC90FDAu);  // pi/128 held as a float
  for (uint32_t counter = 0; counter < 256; ++counter) {
    SCOPED_TRACE(::testing::Message() << "counter " << counter);
    const long double a = counter * step;
    const FrameRotation r = ComputeFrameRotation(counter, ShownObject::LoadedModel);
    EXPECT_EQ(FloatToBits(r.cosA), FloatToBits(static_cast<float>(std::cos(a))));
    EXPECT_EQ(FloatToBits(r.sinA), FloatToBits(static_cast<float>(std::sin(a))));
    EXPECT_EQ(FloatToBits(r.cosB), FloatToBits(static_cast<float>(std::cos(2 * a))));
    EXPECT_EQ(FloatToBits(r.sinB), FloatToBits(static_cast<float>(std::sin(2 * a))));
  }
}

constexpr FrameRotation Identity{1.0f, 0.0f, 1.0f, 0.0f};

std::unique_ptr<Mesh> MeshOf(std::initializer_list<Float3> vertices) {
  auto mesh = std::make_unique<Mesh>();
  uint16_t i = 0;
  for (const Float3& v : vertices) {
    mesh->Vertices[i] = v;
    mesh->VertexNormals[i] = v;
    ++i;
  }
  mesh->VertexCount = i;
  return mesh;
}

void ExpectBits(const Float3& v, uint32_t x, uint32_t y, uint32_t z) {
  EXPECT_EQ(FloatToBits(v.x), x) << v.x;
  EXPECT_EQ(FloatToBits(v.y), y) << v.y;
  EXPECT_EQ(FloatToBits(v.z), z) << v.z;
}

TEST(TransformMeshTest, QuarterTurnMovesAwayFromTheViewer) {
  auto mesh = MeshOf({{0.5f, 0.0f, 0.0f}});
  TransformMesh(*mesh, FrameRotation{0.0f, 1.0f, 1.0f, 0.0f});
  const Float3 v = mesh->TransformedVertices[0];
  EXPECT_EQ(v.x, 0.0f);
  EXPECT_EQ(v.y, 0.0f);
  EXPECT_EQ(v.z, 0.5f);
}

TEST(TransformMeshTest, HeartTiltAboutTheHorizontalAxis) {
  auto mesh = MeshOf({{0.0f, 0.5f, 0.0f}});
  TransformMesh(*mesh, FrameRotation{1.0f, 0.0f, BitsToFloat(0x3F7C1C5C), BitsToFloat(0x3E31D0D4)});
  const Float3 v = mesh->TransformedVertices[0];
  EXPECT_EQ(v.x, 0.0f);
  EXPECT_EQ(v.y, 0.49240387f);
  EXPECT_EQ(v.z, -0.08682409f);
}

TEST(TransformMeshTest, EveryProductAndSumIsRoundedToFloat) {
  // At counter 200 this vector comes out differently when the arithmetic is carried in double.
  auto mesh = MeshOf({{0.3f, -0.7f, 0.45f}});
  const FrameRotation r{BitsToFloat(0x3E47C5B2), BitsToFloat(0xBF7B14BF), BitsToFloat(0xBF6C8362),
                        BitsToFloat(0xBEC3EF07)};
  TransformMesh(*mesh, r);
  ExpectBits(mesh->TransformedVertices[0], 0xBF1CA980, 0x3EF2F2C6, 0xBEDAEEE6);
  // Normals take the same rotation into their own array.
  ExpectBits(mesh->TransformedNormals[0], 0xBF1CA980, 0x3EF2F2C6, 0xBEDAEEE6);
}

TEST(TransformMeshTest, NormalsAreRotatedNotRenormalised) {
  auto mesh = MeshOf({{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}});
  mesh->VertexNormals[1] = Float3{0.0f, 2.0f, 0.0f};
  TransformMesh(*mesh, FrameRotation{1.0f, 0.0f, 0.0f, 1.0f});
  const Float3 n = mesh->TransformedNormals[1];
  EXPECT_EQ(n.x, 0.0f);
  EXPECT_EQ(n.y, 0.0f);
  EXPECT_EQ(n.z, -2.0f);
}

TEST(TransformMeshTest, EntriesBeyondTheCountAreLeftAlone) {
  auto mesh = MeshOf({{0.25f, 0.25f, 0.25f}});
  mesh->TransformedVertices[1] = Float3{9.0f, 9.0f, 9.0f};
  TransformMesh(*mesh, Identity);
  EXPECT_EQ(mesh->TransformedVertices[1].x, 9.0f);
  // A count above the store's capacity is held to the capacity.
  mesh->VertexCount = 65535;
  TransformMesh(*mesh, Identity);
  EXPECT_EQ(mesh->TransformedVertices[0].x, 0.25f);
}

struct ProjectionCase {
  float x, y, z, scale;
  int16_t sx, sy, depth;
  float floatDepth;
};

TEST(ProjectFaceTest, RoundsEachCornerOnceWithTiesToEven) {
  const ProjectionCase cases[] = {
      // 768.5 ties to 768; the depth 1033.7000005 rounds to 1034 and its float is 1033.69995.
      {0.5f, -0.25f, 0.1f, 337.0f, 768, 253, 1034, 1033.7f},
      {0.0f, 0.0f, 0.0f, 337.0f, 600, 337, 1000, 1000.0f},
      // 32766.5 ties down to the even 32766; 32767.5 rounds to 32768, outside 16 bits.
      {32166.5f, 0.0f, 0.0f, 1.0f, 32766, 337, 1000, 1000.0f},
      {32167.5f, 0.0f, 0.0f, 1.0f, -32768, 337, 1000, 1000.0f},
      // A zoom far enough out of range overflows x, y and the depth.
      {1.0f, 1.0f, -1.0f, 40000.0f, -32768, -32768, -32768, -39000.0f},
      {-1.0f, -1.0f, 1.0f, 30000.0f, -29400, -29663, 31000, 31000.0f},
  };
  for (const ProjectionCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << "," << c.z << " scale " << c.scale);
    auto mesh = MeshOf({{c.x, c.y, c.z}});
    TransformMesh(*mesh, Identity);
    ProjectedFace out;
    ProjectFace(*mesh, FaceIndices{0, 0, 0}, ProjectionFor(c.scale, FrameSize{}), out);
    EXPECT_EQ(PointX(out.point[0]), c.sx);
    EXPECT_EQ(PointY(out.point[0]), c.sy);
    EXPECT_EQ(out.depth[0], c.depth);
    EXPECT_EQ(out.floatDepth[0], c.floatDepth);
  }
}

TEST(ProjectFaceTest, CornersKeepTheFaceOrder) {
  auto mesh = MeshOf({{-0.5f, 0.0f, 0.0f}, {0.0f, 0.5f, 0.0f}, {0.0f, 0.0f, 0.5f}});
  TransformMesh(*mesh, Identity);
  ProjectedFace out;
  ProjectFace(*mesh, FaceIndices{2, 0, 1}, ProjectionFor(100.0f, FrameSize{}), out);
  EXPECT_EQ(out.index[0], 2);
  EXPECT_EQ(out.index[1], 0);
  EXPECT_EQ(out.index[2], 1);
  EXPECT_EQ(out.point[0], MakeScreenPoint(600, 337));
  EXPECT_EQ(out.point[1], MakeScreenPoint(550, 337));
  EXPECT_EQ(out.point[2], MakeScreenPoint(600, 387));
  EXPECT_EQ(out.depth[0], 1050);
  EXPECT_EQ(out.depth[1], 1000);
  EXPECT_EQ(out.floatDepth[0], 1050.0f);
}

TEST(ProjectFaceTest, IndexOutsideTheVertexListReadsNothingBeyondIt) {
  auto mesh = MeshOf({{0.5f, 0.5f, 0.5f}});
  mesh->TransformedVertices[1] = Float3{0.9f, 0.9f, 0.9f};  // stale, beyond the count
  TransformMesh(*mesh, Identity);
  ProjectedFace out;
  ProjectFace(*mesh, FaceIndices{0, 1, 65535}, ProjectionFor(100.0f, FrameSize{}), out);
  EXPECT_EQ(out.point[0], MakeScreenPoint(650, 387));
  EXPECT_EQ(out.point[1], MakeScreenPoint(600, 337));
  EXPECT_EQ(out.point[2], MakeScreenPoint(600, 337));
  EXPECT_EQ(out.index[2], 65535);
}

}  // namespace
}  // namespace kalvor
