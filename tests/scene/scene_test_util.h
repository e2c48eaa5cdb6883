// Small helpers shared by the scene tests.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "common/fixed_point.h"
#include "scene/mesh_store.h"

namespace kalvor::testing {

// Compares bit patterns, so -0 differs from +0 and a NaN matches only the same NaN.
inline void ExpectBits(const Float3& v, float x, float y, float z) {
  EXPECT_EQ(FloatToBits(v.x), FloatToBits(x)) << v.x << " vs " << x;
  EXPECT_EQ(FloatToBits(v.y), FloatToBits(y)) << v.y << " vs " << y;
  EXPECT_EQ(FloatToBits(v.z), FloatToBits(z)) << v.z << " vs " << z;
}

// A store holding exactly these vertices and faces, with both ListEnd words.
inline std::unique_ptr<Mesh> MeshOf(const std::vector<Float3>& vertices, const std::vector<FaceIndices>& faces) {
  auto mesh = std::make_unique<Mesh>();
  for (size_t i = 0; i < vertices.size(); ++i) mesh->Vertices[i] = vertices[i];
  for (size_t i = 0; i < faces.size(); ++i) mesh->Faces[i] = faces[i];
  mesh->VertexCount = static_cast<uint16_t>(vertices.size());
  mesh->FaceCount = static_cast<uint16_t>(faces.size());
  WriteVertexListEnd(*mesh, mesh->VertexCount);
  WriteFaceListEnd(*mesh, mesh->FaceCount);
  return mesh;
}

// The whole file, or no bytes if it cannot be read.
inline std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace kalvor::testing
