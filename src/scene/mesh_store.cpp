#include "scene/mesh_store.h"

#include <algorithm>

namespace kalvor {

void Mesh::SetRoom(uint32_t vertices, uint32_t faces) {
  Vertices.assign(vertices + size_t{1}, Float3{});
  Faces.assign(faces + size_t{1}, FaceIndices{});
  FaceNormals.assign(faces, Float3{});
  VertexNormals.assign(vertices, Float3{});
  TexCoords.assign(vertices, 0u);
}

void Mesh::Resize(uint32_t vertices, uint32_t faces) {
  Vertices.resize(vertices + size_t{1});
  Faces.resize(faces + size_t{1});
  Vertices.shrink_to_fit();
  Faces.shrink_to_fit();
  FaceNormals.assign(faces, Float3{});
  VertexNormals.assign(vertices, Float3{});
  TexCoords.assign(vertices, 0u);
  FaceNormals.shrink_to_fit();
  VertexNormals.shrink_to_fit();
  TexCoords.shrink_to_fit();
  VertexCount = vertices;
  FaceCount = faces;
}

namespace {

// `to` becomes a copy of `from` with one more slot (for ListEnd), in memory of exactly that size: written once,
// never zeroed first nor moved when the slot is added.
template <typename T>
void CopyWithEndSlot(LargeArray<T>& to, const LargeArray<T>& from) {
  LargeArray<T> copy;
  copy.reserve(from.size() + 1);
  copy.assign(from.begin(), from.end());
  copy.emplace_back();
  to.swap(copy);
}

}  // namespace

void AssignGeometry(Mesh& mesh, const MeshGeometry& geometry) {
  const uint32_t vertices = static_cast<uint32_t>(geometry.vertices.size());
  const uint32_t faces = static_cast<uint32_t>(geometry.faces.size());
  CopyWithEndSlot(mesh.Vertices, geometry.vertices);
  CopyWithEndSlot(mesh.Faces, geometry.faces);
  mesh.Resize(vertices, faces);  // the two lists are already of that size
  WriteVertexListEnd(mesh, vertices);
  WriteFaceListEnd(mesh, faces);
}

}  // namespace kalvor
