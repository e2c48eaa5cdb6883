// The mesh store: the one object shown, its derived arrays and the per-frame rotated arrays.
//
// Axes: after the per-frame rotation x grows to the right, y downward, z away from the viewer.
// The store holds `Capacity()` vertices and as many faces (8333 by default, the count that fits a 100000-byte
// block of vertices; at most 65535, as face indices are 16 bits). Its lists are allocated once, at that size;
// the vertex and face lists keep one spare slot for the ListEnd word (0xFFFFFFFF) that every loader writes
// directly after the last vertex and the last face. Loops run over the counts, never up to ListEnd.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace kalvor {

struct Float3 {
  float x, y, z;
};
static_assert(sizeof(Float3) == 12, "Float3 is three packed floats");

// Three vertex indices; their order fixes the direction of the face normal.
struct FaceIndices {
  uint16_t a, b, c;
};
static_assert(sizeof(FaceIndices) == 6, "FaceIndices is three packed indices");

constexpr uint32_t ListEnd = 0xFFFFFFFFu;
constexpr int DefaultCapacity = 8333;  // 8333 x 12 + 4 = 100000 bytes of vertices
constexpr int MaxCapacity = 65535;     // face indices are 16 bits

struct Mesh {
  // A store for `capacity` vertices and faces, DefaultCapacity ... MaxCapacity.
  explicit Mesh(int capacity = DefaultCapacity);
  int Capacity() const { return capacity_; }

  // One spare slot each: ListEnd after a full list lands in it.
  std::vector<Float3> Vertices;
  std::vector<FaceIndices> Faces;
  uint16_t VertexCount = 0;
  uint16_t FaceCount = 0;
  std::vector<Float3> FaceNormals;
  std::vector<Float3> VertexNormals;
  std::vector<uint32_t> TexCoords;  // u (column) low 16 bits, v (row) high 16 bits
  std::vector<Float3> TransformedVertices;
  std::vector<Float3> TransformedNormals;

 private:
  int capacity_;
};

// ListEnd directly after vertex `count - 1` / face `count - 1` (count may be 0).
inline void WriteVertexListEnd(Mesh& mesh, uint16_t count) { std::memcpy(&mesh.Vertices[count], &ListEnd, 4); }
inline void WriteFaceListEnd(Mesh& mesh, uint16_t count) { std::memcpy(&mesh.Faces[count], &ListEnd, 4); }
inline uint32_t VertexListEndWord(const Mesh& mesh, uint16_t count) { uint32_t w; std::memcpy(&w, &mesh.Vertices[count], 4); return w; }
inline uint32_t FaceListEndWord(const Mesh& mesh, uint16_t count) { uint32_t w; std::memcpy(&w, &mesh.Faces[count], 4); return w; }

}  // namespace kalvor
