/*
 * Checks the two built-in meshes by loading them into a Mesh and comparing counts, chosen entries,
 * and the ListEnd words that close both lists. The heart is also compared with its source tables,
 * whose face indices get a check of their own. Two tests load one object over another, since a
 * Mesh can be reused and must keep nothing of its earlier contents.
 */
#include "scene/builtin_objects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "common/fixed_point.h"

namespace kalvor {
namespace {

TEST(LoadHeartObject, FillsCountsVerticesFacesAndListEnds) {
  auto mesh = std::make_unique<Mesh>();
  LoadHeartObject(*mesh);
  // The counts are asserted because the checks below index up to vertex 75 and face 107; a wrong
  // count ends the test first.
  ASSERT_EQ(mesh->VertexCount, 76);
  ASSERT_EQ(mesh->FaceCount, 108);
  EXPECT_EQ(mesh->Vertices[8].x, 212.0f);
  EXPECT_EQ(mesh->Vertices[8].y, 350.0f);
  EXPECT_EQ(mesh->Vertices[8].z, 0.0f);
  EXPECT_EQ(mesh->Vertices[75].z, -125.0f);
  EXPECT_EQ(mesh->Faces[107].a, 69);
  EXPECT_EQ(mesh->Faces[107].b, 62);
  EXPECT_EQ(mesh->Faces[107].c, 75);
  EXPECT_EQ(VertexListEndWord(*mesh, 76), ListEnd);
  EXPECT_EQ(FaceListEndWord(*mesh, 108), ListEnd);
  // Floats are compared by value, one component at a time, so a mismatch reports its vertex index;
  // the faces below are compared as raw bytes.
  for (int i = 0; i < HeartVertexCount; ++i) {
    EXPECT_EQ(mesh->Vertices[i].x, HeartVertexTable[i].x) << i;
    EXPECT_EQ(mesh->Vertices[i].y, HeartVertexTable[i].y) << i;
    EXPECT_EQ(mesh->Vertices[i].z, HeartVertexTable[i].z) << i;
  }
  EXPECT_EQ(std::memcmp(mesh->Faces.data(), HeartFaceTable, sizeof HeartFaceTable), 0);
}

TEST(LoadHeartObject, EveryFaceNamesThreeDistinctHeartVertices) {
  for (int f = 0; f < HeartFaceCount; ++f) {
    const FaceIndices& face = HeartFaceTable[f];
    EXPECT_LT(face.a, HeartVertexCount);
    EXPECT_LT(face.b, HeartVertexCount);
    EXPECT_LT(face.c, HeartVertexCount);
    // Compares indices, not positions: a repeated index would collapse the face to a line or a
    // point.
    EXPECT_TRUE(face.a != face.b && face.b != face.c && face.a != face.c) << f;
  }
}

TEST(LoadTetrahedron, FillsCountsVerticesFacesAndListEnds) {
  auto mesh = std::make_unique<Mesh>();
  LoadHeartObject(*mesh);
  LoadTetrahedron(*mesh);
  ASSERT_EQ(mesh->VertexCount, 4);
  ASSERT_EQ(mesh->FaceCount, 4);
  EXPECT_EQ(mesh->Vertices[0].x, -1.0f);
  EXPECT_EQ(mesh->Vertices[0].z, 1.0f);
  EXPECT_EQ(mesh->Vertices[2].x, 0.0f);
  EXPECT_EQ(mesh->Vertices[2].y, 1.0f);
  EXPECT_EQ(mesh->Vertices[2].z, 0.0f);
  EXPECT_EQ(mesh->Vertices[3].z, -1.0f);
  EXPECT_EQ(mesh->Faces[1].a, 3);
  EXPECT_EQ(mesh->Faces[1].b, 2);
  EXPECT_EQ(mesh->Faces[1].c, 0);
  // ListEnd directly after the fourth vertex and the fourth face, over the heart's data.
  EXPECT_EQ(VertexListEndWord(*mesh, 4), ListEnd);
  EXPECT_EQ(FaceListEndWord(*mesh, 4), ListEnd);
  // The store is sized to the object: room for its four vertices and faces and the two ListEnd words.
  EXPECT_EQ(mesh->VertexRoom(), 4u);
  EXPECT_EQ(mesh->FaceRoom(), 4u);
  // Four entries plus one more element, which holds the ListEnd word.
  EXPECT_EQ(mesh->Vertices.size(), 5u);
  EXPECT_EQ(mesh->Faces.size(), 5u);
}

TEST(LoadHeartObject, ReloadAfterOtherObjectGivesTheSameBytes) {
  auto first = std::make_unique<Mesh>();
  auto again = std::make_unique<Mesh>();
  LoadHeartObject(*first);
  LoadHeartObject(*again);
  // Disturb the store as fitting would, and load another object in between.
  for (auto& v : again->Vertices) v.x = v.x * 0.5f;
  LoadTetrahedron(*again);
  LoadHeartObject(*again);
  // 77 is the 76 vertices plus the whole element holding ListEnd, so the bytes after that word
  // must match too.
  EXPECT_EQ(std::memcmp(first->Vertices.data(), again->Vertices.data(), 77 * sizeof(Float3)), 0);
  // Here the comparison stops right after the 4-byte ListEnd that follows face 107.
  EXPECT_EQ(std::memcmp(first->Faces.data(), again->Faces.data(), 108 * sizeof(FaceIndices) + 4), 0);
}

}  // namespace
}  // namespace kalvor
