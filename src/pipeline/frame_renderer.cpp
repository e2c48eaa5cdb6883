#include "pipeline/frame_renderer.h"

namespace kalvor {

void FrameRenderer::Render(const ViewState& view, uint32_t frameCounter, Mesh& mesh, const SurfaceMaps& maps,
                           RenderTargets& targets, const RasterOptions& options) {
  Begin(view, frameCounter, mesh, maps, targets, options);
  ComputeVertices(0, count_);
  PrepareFaces(0, faceCount_);
  DrawFaces(0, faceCount_);
}

void FrameRenderer::Begin(const ViewState& view, uint32_t frameCounter, Mesh& mesh, const SurfaceMaps& maps,
                          RenderTargets& targets, const RasterOptions& options) {
  mode_ = view.mode;
  scale_ = view.scale;
  rotation_ = ComputeFrameRotation(frameCounter, view.object);
  mesh_ = &mesh;
  maps_ = &maps;
  targets_ = &targets;
  options_ = options;
  count_ = UsableVertexCount(mesh);
  faceCount_ = mesh.FaceCount < MaxFaces ? mesh.FaceCount : MaxFaces;
  PrepareTargets(targets, view.mode, view.trail);

  // A corner outside the vertex list projects as the origin and reads a zero normal.
  values_.projected[count_] = ProjectVertex(Float3{0.0f, 0.0f, 0.0f}, scale_);
  ComputeCornerValues(TraitsOf(mode_), mesh, maps.ShadeMap, count_, count_ + 1, values_);
}

void FrameRenderer::ComputeVertices(int begin, int end) {
  const ModeTraits& traits = TraitsOf(mode_);
  Mesh& mesh = *mesh_;
  TransformPositions(mesh, rotation_, begin, end);
  // A mode that reads no normal leaves them unrotated: its pixels do not depend on them.
  if (traits.readsNormals) TransformNormals(mesh, rotation_, begin, end);

  // Projection, EnvCoords and shade colours once per vertex: the same values ProjectFace and DispatchFace
  // compute for every corner of that vertex.
  ProjectVertices(mesh, scale_, begin, end, values_.projected);
  ComputeCornerValues(traits, mesh, maps_->ShadeMap, begin, end, values_);
}

void FrameRenderer::PrepareFaces(int begin, int end) {
  // All flat colours first: the faces' divisions and shade map reads do not wait for each other's drawing.
  if (TraitsOf(mode_).readsFlatColours) ComputeFlatColours(values_, *mesh_, count_, begin, end, maps_->ShadeMap);
}

void FrameRenderer::DrawFaces(int begin, int end) {
  if (TraitsOf(mode_).rasterizer == Rasterizer::Points) {
    PlotMeshPoints(*mesh_, begin, end, count_, values_.pointCell, targets_->FrameBuffer);
    return;
  }
  DispatchFaces(values_, *mesh_, count_, begin, end, mode_, *maps_, *targets_, options_);
}

}  // namespace kalvor
