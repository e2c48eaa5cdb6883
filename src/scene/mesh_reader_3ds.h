// Reader of the triangle meshes of a 3DS file image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "scene/mesh_store.h"
#include "scene/read_report.h"

namespace kalvor {

// The whole model file in memory, in bytes of its own (a copy is a copy of the file). The reader sees at most
// its first 4 GiB; ReadModelFile refuses a larger file.
struct ModelImage {
  std::vector<uint8_t> bytes;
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
