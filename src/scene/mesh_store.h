// The mesh store: the one object shown and the arrays derived from it. The per-frame rotated arrays belong to
// the frame renderer, so the store is only read while frames are drawn.
//
// Axes: after the per-frame rotation x grows to the right, y downward, z away from the viewer.
// A store is sized to what it holds: Resize gives every array exactly the vertices and faces of the object.
// The vertex and face lists keep one spare slot for the ListEnd word (0xFFFFFFFF) that every loader writes
// directly after the last vertex and the last face. Loops run over the counts, never up to ListEnd.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "scene/large_array.h"

namespace kalvor {

struct Float3 {
  float x, y, z;
};
static_assert(sizeof(Float3) == 12, "Float3 is three packed floats");

// Three vertex indices; their order fixes the direction of the face normal.
struct FaceIndices {
  uint32_t a, b, c;
};
static_assert(sizeof(FaceIndices) == 12, "FaceIndices is three packed indices");

constexpr uint32_t ListEnd = 0xFFFFFFFFu;
// A 3DS file's store unless --capacity raises it: 8333 x 12 + 4 = 100000 bytes of vertices.
constexpr uint32_t DefaultCapacity = 8333;
// The most vertices and faces any model keeps (--capacity's upper bound, and the cap of the formats read whole).
constexpr uint32_t MaxCapacity = 16777215;

struct Mesh {
  // Room for `vertices` and `faces`, counts zero (the default: the default store's room).
  explicit Mesh(uint32_t vertices = DefaultCapacity, uint32_t faces = DefaultCapacity) { SetRoom(vertices, faces); }
  // Every array sized for exactly `vertices` and `faces` (plus the ListEnd slots), the counts set to them.
  void Resize(uint32_t vertices, uint32_t faces);
  // The vertices and faces the arrays have room for.
  uint32_t VertexRoom() const { return static_cast<uint32_t>(VertexNormals.size()); }
  uint32_t FaceRoom() const { return static_cast<uint32_t>(FaceNormals.size()); }

  // One spare slot each: ListEnd after a full list lands in it.
  LargeArray<Float3> Vertices;
  LargeArray<FaceIndices> Faces;
  uint32_t VertexCount = 0;
  uint32_t FaceCount = 0;
  LargeArray<Float3> FaceNormals;
  LargeArray<Float3> VertexNormals;
  LargeArray<uint32_t> TexCoords;  // u (column) low 16 bits, v (row) high 16 bits

 private:
  void SetRoom(uint32_t vertices, uint32_t faces);
};

// An object as a reader found it, in the store's axes, before the store's rule and the fit: what a model source
// keeps, and what F2 restores.
struct MeshGeometry {
  LargeArray<Float3> vertices;
  LargeArray<FaceIndices> faces;
};

// The store holds exactly the geometry's vertices and faces, with both ListEnd words; every derived array is sized
// for them.
void AssignGeometry(Mesh& mesh, const MeshGeometry& geometry);

// ListEnd directly after vertex `count - 1` / face `count - 1` (count may be 0).
inline void WriteVertexListEnd(Mesh& mesh, uint32_t count) { std::memcpy(&mesh.Vertices[count], &ListEnd, 4); }
inline void WriteFaceListEnd(Mesh& mesh, uint32_t count) { std::memcpy(&mesh.Faces[count], &ListEnd, 4); }
inline uint32_t VertexListEndWord(const Mesh& mesh, uint32_t count) { uint32_t w; std::memcpy(&w, &mesh.Vertices[count], 4); return w; }
inline uint32_t FaceListEndWord(const Mesh& mesh, uint32_t count) { uint32_t w; std::memcpy(&w, &mesh.Faces[count], 4); return w; }

}  // namespace kalvor
