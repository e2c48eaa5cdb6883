// The rotation of each frame, the rotation of vertices and normals, and the orthographic projection.
#pragma once

#include <cstdint>

#include "pipeline/view_state.h"
#include "raster/raster_types.h"
#include "scene/mesh_store.h"

namespace kalvor {

struct FrameRotation {
  float cosA, sinA, cosB, sinB;
};

// The turn of frame `frameCounter` (0..255): angle a about the vertical axis, b = 2a about the horizontal one,
// except for the heart, which keeps a fixed tilt.
FrameRotation ComputeFrameRotation(uint32_t frameCounter, ShownObject object);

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
// The same over the vertices [begin, end) only.
void TransformPositions(Mesh& mesh, const FrameRotation& rotation, int begin, int end);
void TransformNormals(Mesh& mesh, const FrameRotation& rotation, int begin, int end);
// The orthographic projection into a frame of W x H: x and y scaled by `scale` about the centre (W / 2, H / 2),
// integer division; the depth scaled by depthScale = scale x 675 / H (formed in double, rounded once to float)
// about 1000, so that a frame's depths do not grow with its height. At 1200 x 675: (600, 337) and the scale.
struct Projection {
  double centreX, centreY;
  float scale, depthScale;
};
Projection ProjectionFor(float scale, FrameSize size);

void ProjectFace(const Mesh& mesh, const FaceIndices& face, const Projection& projection, ProjectedFace& out);
ProjectedVertex ProjectVertex(const Float3& rotated, const Projection& projection);
// Projects the rotated vertices [begin, end) into out[begin .. end - 1].
void ProjectVertices(const Mesh& mesh, const Projection& projection, int begin, int end, ProjectedVertex* out);

}  // namespace kalvor
