// Per-frame rotation of vertices and normals, and the orthographic projection of one face.
#pragma once

#include <cstdint>

#include "pipeline/render_targets.h"
#include "raster/raster_types.h"
#include "scene/mesh_store.h"

namespace kalvor {

struct ProjectedFace {
  uint16_t index0, index1, index2;
  ScreenPoint p0, p1, p2;
  int16_t z0, z1, z2;
  float zf0, zf1, zf2;
};

// Vertices the per-frame arrays hold for this mesh: VertexCount, never more than the store's capacity.
int UsableVertexCount(const Mesh& mesh);
void TransformMesh(Mesh& mesh, const FrameRotation& rotation);
void ProjectFace(const Mesh& mesh, const FaceIndices& face, float scale, ProjectedFace& out);

}  // namespace kalvor
