// Byte comparison of two mesh stores, for tests that draw the same scene two ways.
#pragma once

#include <cstring>
#include <vector>

#include "scene/mesh_store.h"

namespace kalvor::testing {

template <typename T, typename Allocator>
bool SameArray(const std::vector<T, Allocator>& a, const std::vector<T, Allocator>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// Every byte of the store, spare slots included.
inline bool SameMesh(const Mesh& a, const Mesh& b) {
  return a.VertexCount == b.VertexCount && a.FaceCount == b.FaceCount && SameArray(a.Vertices, b.Vertices) &&
         SameArray(a.Faces, b.Faces) && SameArray(a.FaceNormals, b.FaceNormals) &&
         SameArray(a.VertexNormals, b.VertexNormals) && SameArray(a.TexCoords, b.TexCoords);
}

}  // namespace kalvor::testing
