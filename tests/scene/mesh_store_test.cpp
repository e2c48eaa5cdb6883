#include "scene/mesh_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace kalvor {
namespace {

MeshGeometry Grid(uint32_t vertices, uint32_t faces) {
  MeshGeometry g;
  for (uint32_t i = 0; i < vertices; ++i) g.vertices.push_back(Float3{i * 0.5f, -static_cast<float>(i), 1.0f / (i + 1)});
  for (uint32_t f = 0; f < faces; ++f) g.faces.push_back(FaceIndices{f % vertices, (f + 1) % vertices, (f * 7) % vertices});
  return g;
}

// The store holds exactly the geometry, with ListEnd after both lists and every array sized to it, whatever it
// held before: a default store, a model larger than the next (the arrays shrink), a model of a million corners
// (arrays of huge pages) and an empty one.
TEST(AssignGeometry, TheStoreHoldsExactlyTheGeometry) {
  auto mesh = std::make_unique<Mesh>();
  for (const auto& [vertices, faces] : {std::pair<uint32_t, uint32_t>{9000, 12000}, {3, 1}, {400000, 900000}, {0, 0}}) {
    SCOPED_TRACE(::testing::Message() << vertices << " vertices, " << faces << " faces");
    const MeshGeometry geometry = Grid(vertices, faces);
    AssignGeometry(*mesh, geometry);
    ASSERT_EQ(mesh->VertexCount, vertices);
    ASSERT_EQ(mesh->FaceCount, faces);
    EXPECT_EQ(mesh->Vertices.size(), vertices + size_t{1});
    EXPECT_EQ(mesh->Faces.size(), faces + size_t{1});
    EXPECT_EQ(mesh->Vertices.capacity(), mesh->Vertices.size());
    EXPECT_EQ(mesh->Faces.capacity(), mesh->Faces.size());
    EXPECT_EQ(mesh->VertexRoom(), vertices);
    EXPECT_EQ(mesh->FaceRoom(), faces);
    EXPECT_EQ(mesh->TexCoords.size(), vertices);
    if (vertices != 0) {
      EXPECT_EQ(std::memcmp(mesh->Vertices.data(), geometry.vertices.data(), vertices * sizeof(Float3)), 0);
    }
    if (faces != 0) {
      EXPECT_EQ(std::memcmp(mesh->Faces.data(), geometry.faces.data(), faces * sizeof(FaceIndices)), 0);
    }
    EXPECT_EQ(VertexListEndWord(*mesh, vertices), ListEnd);
    EXPECT_EQ(FaceListEndWord(*mesh, faces), ListEnd);
  }
}

}  // namespace
}  // namespace kalvor
