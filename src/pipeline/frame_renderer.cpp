#include "pipeline/frame_renderer.h"

#include <algorithm>

namespace kalvor {

void FrameRenderer::SetThreads(int threads) {
  pool_.pool.reset();
  if (threads > 1) pool_.pool = std::make_unique<WorkerPool>(threads);
}

void FrameRenderer::Render(const ViewState& view, uint32_t frameCounter, Mesh& mesh, const SurfaceMaps& maps,
                           RenderTargets& targets, const RasterOptions& options) {
  WorkerPool* const pool = pool_.pool.get();
  if (pool == nullptr || pool->Size() == 1) {
    Begin(view, frameCounter, mesh, maps, targets, options);
    ComputeVertices(0, count_);
    PrepareFaces(0, faceCount_);
    DrawFaces(0, faceCount_);
    return;
  }
  Setup(view, frameCounter, mesh, maps, targets, options);
  const RowBands bands = Bands();
  bins_.resize(static_cast<size_t>(pool->Size()));
  for (std::vector<std::vector<int32_t>>& bins : bins_) bins.resize(static_cast<size_t>(bands.Count()));
  nextBand_.next.store(0, std::memory_order_relaxed);  // published to the workers with the job
  auto share = [this, &bands, trail = view.trail](int p) { RenderShare(p, bands, trail); };
  pool->Run(share);
}

void FrameRenderer::ClearTargets(RenderTargets& targets, RenderMode mode) {
  WorkerPool* const pool = pool_.pool.get();
  if (pool == nullptr) {
    PrepareTargets(targets, mode, false);
    return;
  }
  const RowBands bands = Bands();
  auto clear = [&](int p) {
    bands.ForEachBand(p, 0, FrameHeight - 1, [&](RowBand band) { ClearRows(targets, band, true, DepthClearOf(mode)); });
  };
  pool->Run(clear);
}

RowBands FrameRenderer::Bands() const { return RowBands{std::clamp(bandRows_, 1, FrameHeight), Threads()}; }

void FrameRenderer::RenderShare(int p, const RowBands& bands, bool trail) {
  const int participants = bands.participants;
  // (1) The vertices in ranges; the targets of the participant's own bands cleared meanwhile. The trail's fade
  // is one recurrence over the whole frame (each group reads the faded group before it), so one participant
  // runs it.
  const ItemRange vertices = ShareOf(p, participants, count_);
  ComputeVertices(vertices.begin, vertices.end);
  const int32_t depthClear = DepthClearOf(mode_);
  if (trail && p == 0) FadeFrame(targets_->FrameBuffer, 1);
  bands.ForEachBand(p, 0, FrameHeight - 1, [&](RowBand band) { ClearRows(*targets_, band, !trail, depthClear); });
  pool_.pool->Sync();
  // (2) In face ranges: the flat colours (they read the rotated normals of every range), and the faces binned by
  // the bands their rows reach, each range's bins in face order.
  const bool points = TraitsOf(mode_).rasterizer == Rasterizer::Points;
  const ItemRange faces = ShareOf(p, participants, faceCount_);
  PrepareFaces(faces.begin, faces.end);
  if (!points) BinFaces(values_, *mesh_, count_, faces.begin, faces.end, bands, bins_[static_cast<size_t>(p)]);
  if (!points || TraitsOf(mode_).readsFlatColours) pool_.pool->Sync();
  // (3) Points on the participant's own rows. Faces band by band, each band taken from a shared counter by
  // whoever is free and drawn by it alone: its bins in range order, which is face order.
  if (points) {
    PlotMeshPointsInBands(*mesh_, 0, faceCount_, count_, values_.pointCell.data(), targets_->FrameBuffer, bands, p);
    return;
  }
  for (int j = nextBand_.next.fetch_add(1, std::memory_order_relaxed); j < bands.Count();
       j = nextBand_.next.fetch_add(1, std::memory_order_relaxed)) {
    for (const std::vector<std::vector<int32_t>>& bins : bins_) {
      DispatchFaceList(values_, *mesh_, count_, bins[static_cast<size_t>(j)], mode_, *maps_, *targets_, options_,
                       bands.Band(j));
    }
  }
}

void FrameRenderer::Begin(const ViewState& view, uint32_t frameCounter, Mesh& mesh, const SurfaceMaps& maps,
                          RenderTargets& targets, const RasterOptions& options) {
  Setup(view, frameCounter, mesh, maps, targets, options);
  PrepareTargets(targets, view.mode, view.trail);
}

void FrameRenderer::Setup(const ViewState& view, uint32_t frameCounter, Mesh& mesh, const SurfaceMaps& maps,
                          RenderTargets& targets, const RasterOptions& options) {
  mode_ = view.mode;
  scale_ = view.scale;
  rotation_ = ComputeFrameRotation(frameCounter, view.object);
  mesh_ = &mesh;
  maps_ = &maps;
  targets_ = &targets;
  options_ = options;
  count_ = UsableVertexCount(mesh);
  faceCount_ = mesh.FaceCount < mesh.Capacity() ? mesh.FaceCount : mesh.Capacity();
  values_.Size(mesh.Capacity());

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
  ProjectVertices(mesh, scale_, begin, end, values_.projected.data());
  ComputeCornerValues(traits, mesh, maps_->ShadeMap, begin, end, values_);
}

void FrameRenderer::PrepareFaces(int begin, int end) {
  // All flat colours first: the faces' divisions and shade map reads do not wait for each other's drawing.
  if (TraitsOf(mode_).readsFlatColours) ComputeFlatColours(values_, *mesh_, count_, begin, end, maps_->ShadeMap);
}

void FrameRenderer::DrawFaces(int begin, int end) {
  if (TraitsOf(mode_).rasterizer == Rasterizer::Points) {
    PlotMeshPoints(*mesh_, begin, end, count_, values_.pointCell.data(), targets_->FrameBuffer);
    return;
  }
  DispatchFaces(values_, *mesh_, count_, begin, end, mode_, *maps_, *targets_, options_);
}

}  // namespace kalvor
