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

void AssignGeometry(Mesh& mesh, const MeshGeometry& geometry) {
  const uint32_t vertices = static_cast<uint32_t>(geometry.vertices.size());
  const uint32_t faces = static_cast<uint32_t>(geometry.faces.size());
  mesh.Resize(vertices, faces);
  std::copy(geometry.vertices.begin(), geometry.vertices.end(), mesh.Vertices.begin());
  std::copy(geometry.faces.begin(), geometry.faces.end(), mesh.Faces.begin());
  WriteVertexListEnd(mesh, vertices);
  WriteFaceListEnd(mesh, faces);
}

}  // namespace kalvor
