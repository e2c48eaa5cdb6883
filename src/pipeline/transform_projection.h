// Per-frame rotation of vertices and normals, and the orthographic projection of one face.
#pragma once

#include <cstdint>

#include "pipeline/render_targets.h"
#include "raster/raster_types.h"
#include "scene/mesh_store.h"

namespace kalvor {

// Corner k of a face: its vertex index, screen point, 16-bit depth and float depth.
struct ProjectedFace {
  uint16_t index[3];
  ScreenPoint point[3];
  int16_t depth[3];
  float floatDepth[3];
};

// One rotated vertex projected: what ProjectFace sets for every corner of that vertex.
struct ProjectedVertex {
  ScreenPoint point;
  int16_t depth;
  float floatDepth;
};

// Vertices the per-frame arrays hold for this mesh: VertexCount, never more than the store's capacity.
int UsableVertexCount(const Mesh& mesh);
// Rotates the positions and then the normals.
void TransformMesh(Mesh& mesh, const FrameRotation& rotation);
// The two halves of TransformMesh, for a frame that reads no normals.
void TransformPositions(Mesh& mesh, const FrameRotation& rotation);
void TransformNormals(Mesh& mesh, const FrameRotation& rotation);
void ProjectFace(const Mesh& mesh, const FaceIndices& face, float scale, ProjectedFace& out);
ProjectedVertex ProjectVertex(const Float3& rotated, float scale);
// Projects every rotated vertex once into out[0 .. count - 1] and the origin into out[count], the projection of
// a corner outside the vertex list; returns count (UsableVertexCount). `out` holds MaxVertices + 1 entries.
int ProjectVertices(const Mesh& mesh, float scale, ProjectedVertex* out);

}  // namespace kalvor
