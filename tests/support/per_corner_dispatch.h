// The reference the frame's per-vertex values are checked against: every corner of a face computed on its
// own, from ProjectFace and the corner's rotated normal, and handed to the same receiver of each mode.
#pragma once

#include "maps/surface_maps.h"
#include "pipeline/face_dispatch.h"
#include "pipeline/face_receivers.h"
#include "pipeline/render_targets.h"
#include "pipeline/transform_projection.h"
#include "scene/mesh_store.h"

namespace kalvor::testing {

// The corners of one face as ProjectFace left them, each value computed from the corner's rotated normal.
struct FaceCorners {
  const ProjectedFace& face;
  const Mesh& mesh;
  const RotatedVertices& rotated;
  const uint32_t* shadeMap;
  uint32_t usable;
  FrameSize size;

  uint32_t Index(int k) const { return face.index[k]; }
  ScreenPoint Point(int k) const { return face.point[k]; }
  int32_t Cell(int k) const { return PointCell(face.point[k], size); }
  int16_t Depth(int k) const { return face.depth[k]; }
  float FloatDepth(int k) const { return face.floatDepth[k]; }
  Float3 Normal(int k) const { return Index(k) < usable ? rotated.normals[Index(k)] : ZeroNormal; }
  uint32_t TexCoord(int k) const { return Index(k) < usable ? mesh.TexCoords[Index(k)] : 0u; }
  uint32_t Env(int k) const { return MakeEnvCoord(Normal(k)); }
  uint32_t Shade(int k) const { return ShadeColour(Normal(k), shadeMap); }
  uint32_t Flat() const { return FlatColour(Normal(0), Normal(1), Normal(2), shadeMap); }
};

// One projected face drawn in `mode` on every row of the targets.
inline void DispatchFace(const ProjectedFace& face, RenderMode mode, const Mesh& mesh, const RotatedVertices& rotated,
                         const SurfaceMaps& maps, RenderTargets& targets, const RasterOptions& options) {
  const FaceCorners corners{face, mesh, rotated, maps.ShadeMap, static_cast<uint32_t>(UsableVertexCount(mesh)),
                            targets.Size()};
  const RasterTarget target = targets.View();
  WithMode(mode, [&](auto m) { DrawFaceAs<decltype(m)::value>(corners, maps, target, options); });
}

}  // namespace kalvor::testing
