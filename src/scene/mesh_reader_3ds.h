// Reader of the triangle meshes of a 3DS file image into the mesh store.
#pragma once

#include <cstdint>

#include "scene/mesh_store.h"

namespace kalvor {

// The whole model file, kept in memory for the life of the process.
struct ModelImage {
  const uint8_t* start = nullptr;
  uint32_t size = 0;
};

// Replaces the store's vertices and faces by every mesh of the image, in file order.
void Read3dsMesh(const ModelImage& image, Mesh& mesh);

}  // namespace kalvor
