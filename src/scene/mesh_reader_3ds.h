// Reader of the triangle meshes of a 3DS file image.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scene/mesh_store.h"
#include "scene/read_report.h"

namespace kalvor {

// A whole model file in memory.
struct ModelImage {
  const uint8_t* start = nullptr;
  uint32_t size = 0;
};

// The file starts with the main chunk's id, 0x4D4D.
bool Is3dsImage(const uint8_t* bytes, size_t size);

// Every mesh of the image, in file order, in the store's axes (file x, y, z become y, z, x); faces rebased in
// 16 bits onto the vertices before them, not yet checked against the vertices. A chunk that the file cuts short
// keeps the whole entries before the cut. The walk's fault, if any, goes into `report` (at most 4 GiB).
void Read3dsGeometry(const uint8_t* bytes, size_t size, MeshGeometry& geometry, MeshReadReport& report);

// Replaces the store's vertices and faces by every mesh of the image, in file order, as far as `capacity`
// allows. Faces naming a vertex that is not kept are dropped.
MeshReadReport Read3dsMesh(const ModelImage& image, Mesh& mesh, uint32_t capacity = DefaultCapacity);

}  // namespace kalvor
