// The mesh store: the one object shown, its derived arrays and the per-frame rotated arrays.
//
// Axes: after the per-frame rotation x grows to the right, y downward, z away from the viewer.
// Capacities follow from 100000-byte blocks; each block keeps room for the ListEnd word
// (0xFFFFFFFF) that every loader writes directly after the last vertex and the last face.
// Loops run over the counts, never up to ListEnd.
#pragma once

#include <cstdint>
#include <cstring>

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
constexpr int MaxVertices = 8333;    // 8333 x 12 + 4 = 100000 bytes
constexpr int FaceSlots = 16666;     // 16666 x 6 + 4 = 100000 bytes
constexpr int MaxFaces = 8333;       // FaceNormals holds 8333 entries
constexpr int TexCoordSlots = 25000; // at most MaxVertices are used

struct Mesh {
  // One spare slot each: ListEnd after a full list lands in it.
  Float3 Vertices[MaxVertices + 1];
  FaceIndices Faces[FaceSlots + 1];
  uint16_t VertexCount;
  uint16_t FaceCount;
  Float3 FaceNormals[MaxFaces];
  Float3 VertexNormals[MaxVertices];
  uint32_t TexCoords[TexCoordSlots];  // u (column) low 16 bits, v (row) high 16 bits
  Float3 TransformedVertices[MaxVertices];
  Float3 TransformedNormals[MaxVertices];
};

// ListEnd directly after vertex `count - 1` / face `count - 1` (count may be 0).
inline void WriteVertexListEnd(Mesh& mesh, uint16_t count) { std::memcpy(&mesh.Vertices[count], &ListEnd, 4); }
inline void WriteFaceListEnd(Mesh& mesh, uint16_t count) { std::memcpy(&mesh.Faces[count], &ListEnd, 4); }
inline uint32_t VertexListEndWord(const Mesh& mesh, uint16_t count) { uint32_t w; std::memcpy(&w, &mesh.Vertices[count], 4); return w; }
inline uint32_t FaceListEndWord(const Mesh& mesh, uint16_t count) { uint32_t w; std::memcpy(&w, &mesh.Faces[count], 4); return w; }

}  // namespace kalvor
