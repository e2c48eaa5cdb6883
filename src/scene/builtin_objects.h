// The two built-in objects: the heart with its cross and spiked ring, and the tetrahedron.
#pragma once

#include <cstdint>

#include "scene/mesh_store.h"

namespace kalvor {

struct HeartVertex {
  int16_t x, y, z;
};

constexpr int HeartVertexCount = 76;
constexpr int HeartFaceCount = 108;
extern const HeartVertex HeartVertexTable[HeartVertexCount];
extern const FaceIndices HeartFaceTable[HeartFaceCount];

void LoadHeartObject(Mesh& mesh);
void LoadTetrahedron(Mesh& mesh);

}  // namespace kalvor
