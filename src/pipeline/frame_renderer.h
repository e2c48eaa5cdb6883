// The frame renderer: one frame of a scene into its targets, with the per-frame scratch it owns.
#pragma once

#include <cstdint>

#include "maps/surface_maps.h"
#include "pipeline/face_dispatch.h"
#include "pipeline/render_modes.h"
#include "pipeline/render_targets.h"
#include "pipeline/transform_projection.h"
#include "pipeline/view_state.h"
#include "scene/mesh_store.h"

namespace kalvor {

// A frame is Begin, then the per-vertex pass over every vertex, then the per-face passes over every face.
// Each pass takes an explicit range, and ranges of one pass touch disjoint scratch entries, so a pass may be
// split between callers; a pass needs the whole of the one before it. Render runs them all on one thread.
// Renderers share nothing: each draws with its own scratch into the targets it is given.
class FrameRenderer {
 public:
  void Render(const ViewState& view, uint32_t frameCounter, Mesh& mesh, const SurfaceMaps& maps,
              RenderTargets& targets, const RasterOptions& options);

  // Clears (or fades) the targets, fixes the frame's rotation and computes the values of a corner outside the
  // vertex list. The inputs must stay unchanged until the frame's last pass.
  void Begin(const ViewState& view, uint32_t frameCounter, Mesh& mesh, const SurfaceMaps& maps,
             RenderTargets& targets, const RasterOptions& options);
  int VertexCount() const { return count_; }
  int FaceCount() const { return faceCount_; }
  // Rotation and projection of the vertices [begin, end), and what the mode reads of them.
  void ComputeVertices(int begin, int end);
  // Values of the faces [begin, end) that the mode reads before any drawing (the flat colours).
  void PrepareFaces(int begin, int end);
  // Draws the faces [begin, end) in face order.
  void DrawFaces(int begin, int end);

 private:
  RenderMode mode_ = RenderMode::Points;
  float scale_ = 0.0f;
  FrameRotation rotation_{};
  Mesh* mesh_ = nullptr;
  const SurfaceMaps* maps_ = nullptr;
  RenderTargets* targets_ = nullptr;
  RasterOptions options_;
  int count_ = 0;
  int faceCount_ = 0;
  VertexValues values_;
};

}  // namespace kalvor
