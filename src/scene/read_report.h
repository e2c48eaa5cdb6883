// What a read of a model file found, in terms of no format in particular, and the store's rule for what of it
// is kept.
#pragma once

#include <cstdint>
#include <string>

#include "scene/mesh_store.h"

namespace kalvor {

enum class ModelFormat : uint8_t { None, ThreeDs, Obj, Stl, Ply, Gltf };

// "3DS", "OBJ", "STL", "PLY", "glTF"; "" for None.
const char* FormatName(ModelFormat format);

// Where a read stopped before the end of the file, if it did.
enum class ReadFault : uint8_t {
  None,
  FileEndsEarly,  // a part of the file claims more bytes than the file has
  BrokenChunk,    // a 3DS chunk length below the header size, or past the chunk that encloses it
};

// What a read found; what the store kept is its VertexCount and FaceCount.
struct MeshReadReport {
  ModelFormat format = ModelFormat::None;
  uint32_t capacity = DefaultCapacity;  // vertices and faces the store could keep of this file
  uint32_t verticesFound = 0;           // vertices the file holds
  uint32_t facesFound = 0;              // triangles the file holds (polygons counted as their fan's triangles)
  bool storeFull = false;               // the file held more than `capacity` of either
  uint32_t facesOutOfRange = 0;         // dropped: a corner names no vertex of the file
  uint32_t verticesNotFinite = 0;       // removed: a coordinate is infinite or NaN
  uint32_t facesOnNotFinite = 0;        // dropped: a corner is such a vertex
  uint32_t primitivesSkipped = 0;       // parts of the file that are no triangles (points, lines)
  ReadFault fault = ReadFault::None;
  uint64_t faultAt = 0;                 // byte offset where the read stopped
};

// Why a file gives no model.
struct ModelReadError {
  ModelFormat format = ModelFormat::None;  // None: the content is no model format
  uint64_t line = 0;                       // 1-based line of a text format's fault; 0 where there is none
  std::string cause;
};

// How the store's rule treats a geometry.
enum class StoreChecks : uint8_t {
  CapOnly,     // 3DS: only the store's cut; a face naming a vertex not kept is dropped by it
  WholeModel,  // every other format: faces out of range and vertices that are not finite first
};

// Cuts `geometry` to what the store keeps of it and counts in `report` what was found and dropped:
// with WholeModel, faces naming no vertex are dropped, then vertices with a non-finite coordinate are removed
// (the later ones move up, keeping their order) with every face on them; then the first `capacity` vertices are
// kept, and of the first `capacity` faces those that name only kept vertices.
void KeepWhatTheStoreHolds(MeshGeometry& geometry, uint32_t capacity, StoreChecks checks, MeshReadReport& report);

}  // namespace kalvor
