// Reader of the triangle meshes of a 3DS file image into the mesh store.
#pragma once

#include <cstdint>
#include <vector>

#include "scene/mesh_store.h"

namespace kalvor {

// The whole model file in memory, in bytes of its own (a copy is a copy of the file). The reader sees at most
// its first 4 GiB; ReadModelFile refuses a larger file.
struct ModelImage {
  std::vector<uint8_t> bytes;
};

// Where the walk over the chunks stopped before the end of the image, if it did.
enum class ChunkFault : uint8_t {
  None,
  FileEndsEarly,  // a chunk's header or its length reaches past the end of the file
  BrokenChunk,    // a length below the header size, or past the chunk that encloses it
};

// What a read found in the image; what the store kept is its VertexCount and FaceCount.
struct MeshReadReport {
  uint32_t verticesFound = 0;  // entries the vertex lists hold
  uint32_t facesFound = 0;     // entries the face lists of those meshes hold
  bool storeFull = false;      // a list held more than the store had room for
  ChunkFault fault = ChunkFault::None;
  uint64_t faultAt = 0;        // byte offset of the chunk the walk stopped at
};

// Replaces the store's vertices and faces by every mesh of the image, in file order, as far as the store's
// capacity allows. Faces naming a vertex that is not kept are dropped.
MeshReadReport Read3dsMesh(const ModelImage& image, Mesh& mesh);

}  // namespace kalvor
