#include "pipeline/frame_renderer.h"

#include <algorithm>

namespace kalvor {

namespace {

// Whether a worker stays with a frame until its last band is drawn rather than leaving once nothing is left to
// claim. In the WebAssembly module an idle worker spins only briefly before it sleeps (the spin costs the page a
// processor), and a frame's last bands outlast that spin, so a worker that left would sleep through the gap to the
// next frame and wake late for it; one that waits spins only as long as the others draw, then meets the next frame
// awake.
#ifdef __EMSCRIPTEN__
constexpr bool WorkersWaitForFrame = true;
#else
constexpr bool WorkersWaitForFrame = false;
#endif

}  // namespace

void FrameRenderer::SetThreads(int threads) {
  parallel_.reset();
  if (threads > 1) parallel_ = std::make_unique<Parallel>(threads);
}

void FrameRenderer::Render(const ViewState& view, uint32_t frameCounter, const Mesh& mesh, const SurfaceMaps& maps,
                           RenderTargets& targets, const RasterOptions& options) {
  if (parallel_ == nullptr || parallel_->pool.Size() == 1) {
    Begin(view, frameCounter, mesh, maps, targets, options);
    ComputeVertices(0, count_);
    PrepareFaces(0, faceCount_);
    DrawFaces(0, faceCount_);
    return;
  }
  Setup(view, frameCounter, mesh, maps, targets, options);
  clearOnly_ = false;
  trail_ = view.trail;
  clearsFirst_ = DrawsLinesOrPoints(TraitsOf(mode_).rasterizer);
  RunOnPool(*parallel_);
}

void FrameRenderer::ClearTargets(RenderTargets& targets, RenderMode mode) {
  if (parallel_ == nullptr) {
    PrepareTargets(targets, mode, false);
    return;
  }
  mode_ = mode;
  targets_ = &targets;
  clearOnly_ = true;
  clearsFirst_ = false;
  trail_ = false;
  RunOnPool(*parallel_);
}

void FrameRenderer::RunItems(const int (&items)[PhasedWork::MaxPhases], const ItemFn& item) {
  if (parallel_ == nullptr) {
    for (int phase = 0; phase < PhasedWork::MaxPhases; ++phase) {
      for (int i = 0; i < items[phase]; ++i) item(phase, i);
    }
    return;
  }
  Parallel& parallel = *parallel_;
  const uint32_t tag = parallel.pool.NextTag();
  parallel.work.Reset(tag, parallel.pool.Size(), items);
  parallel.owner = this;
  items_ = &item;
  parallel.pool.Launch(parallel.job);
  parallel.work.Take(tag, 0, true, [this](int phase, int i) { DoItem(phase, i); });
  items_ = nullptr;
}

RowBands FrameRenderer::ClearBands() const {
  const int frameRows = targets_->Size().height;
  const int rows = bandRows_ != AutomaticBandRows ? bandRows_ : std::max(8, frameRows / (4 * Threads()));
  return RowBands{std::clamp(rows, 1, frameRows), ranges_, frameRows};
}

int FrameRenderer::DrawBandCount() const {
  const int frameRows = targets_->Size().height;
  if (bandRows_ != AutomaticBandRows) return DrawBands::Uniform(std::clamp(bandRows_, 1, frameRows), frameRows).count;
  if (clearsFirst_) return DrawBands::Uniform(ClearBands().height, frameRows).count;
  return DrawBandsPerParticipant * Threads();
}

DrawBands FrameRenderer::DrawLayout() const {
  const int frameRows = targets_->Size().height;
  if (bandRows_ != AutomaticBandRows) return DrawBands::Uniform(std::clamp(bandRows_, 1, frameRows), frameRows);
  if (clearsFirst_) return DrawBands::Uniform(ClearBands().height, frameRows);
  // The rows the vertices reach (the corner outside the vertex list too), whose faces are all the work.
  int32_t top = PointY(values_.projected[static_cast<size_t>(count_)].point), bottom = top;
  for (const RowExtent& e : extents_) {
    top = std::min(top, e.top);
    bottom = std::max(bottom, e.bottom);
  }
  top = std::clamp(top, 0, frameRows - 1);
  bottom = std::clamp(bottom, top, frameRows - 1);
  return DrawBands::Over(top, bottom, DrawBandCount(), frameRows, MinDrawBandRows);
}

void FrameRenderer::RunOnPool(Parallel& parallel) {
  WorkerPool& pool = parallel.pool;
  // More ranges than participants, so that the others share out the ranges of one that starts late.
  ranges_ = 4 * pool.Size();
  const int bandCount = clearOnly_ ? 0 : DrawBandCount();
  if (!clearOnly_) {
    extents_.resize(static_cast<size_t>(ranges_));
    bins_.resize(static_cast<size_t>(ranges_));
    for (std::vector<std::vector<int32_t>>& bins : bins_) bins.resize(static_cast<size_t>(bandCount));
  }
  const int items[PhasedWork::MaxPhases] = {ranges_, clearOnly_ ? 0 : ranges_, bandCount};
  const uint32_t tag = pool.NextTag();
  parallel.work.Reset(tag, pool.Size(), items);
  parallel.owner = this;
  pool.Launch(parallel.job);
  // The caller takes part too, and returns only once every item of the frame is done: no worker reads the
  // owner after that.
  parallel.work.Take(tag, 0, true, [this](int phase, int item) { DoItem(phase, item); });
}

void FrameRenderer::TakePart(void* context, int index, uint32_t tag) {
  Parallel& parallel = *static_cast<Parallel*>(context);
  parallel.work.Take(tag, index, WorkersWaitForFrame, [&parallel](int phase, int item) { parallel.owner->DoItem(phase, item); });
}

void FrameRenderer::DoItem(int phase, int item) {
  if (items_ != nullptr) {
    (*items_)(phase, item);
    return;
  }
  switch (phase) {
    case 0: {
      // The vertices of one range and the rows they reach. The trail's fade is one recurrence over the whole
      // frame (each group reads the faded group before it), so one item runs it; it writes only the frame
      // buffer, which the band's clears then leave alone. The clears alone (clearOnly_) clear here.
      if (clearOnly_ || clearsFirst_) {
        const RowBands clearBands = ClearBands();
        const int32_t depthClear = DepthClearOf(mode_);
        clearBands.ForEachBand(item, 0, clearBands.frameRows - 1,
                               [&](RowBand band) { ClearRows(*targets_, band, !trail_, depthClear); });
        if (clearOnly_) break;
      }
      const ItemRange vertices = ShareOf(item, ranges_, count_);
      ComputeVertices(vertices.begin, vertices.end);
      RowExtent& extent = extents_[static_cast<size_t>(item)];
      extent = {INT32_MAX, INT32_MIN};
      for (int i = vertices.begin; i < vertices.end; ++i) {
        const int32_t y = PointY(values_.projected[static_cast<size_t>(i)].point);
        extent.top = std::min(extent.top, y);
        extent.bottom = std::max(extent.bottom, y);
      }
      if (trail_ && item == 0) FadeFrame(targets_->FrameBuffer, targets_->Size(), 1);
      break;
    }
    case 1: {
      // The flat colours of one face range (they read the rotated normals of every vertex range), and its
      // faces binned by the bands their rows reach, in face order.
      // The rows above and below every vertex, which no band draws, are cleared here, a share each.
      const DrawBands bands = DrawLayout();
      const ItemRange faces = ShareOf(item, ranges_, faceCount_);
      PrepareFaces(faces.begin, faces.end);
      BinFaces(values_, *mesh_, count_, faces.begin, faces.end, bands, bins_[static_cast<size_t>(item)]);
      if (clearsFirst_) break;
      const RowBand laid = bands.Laid();
      const ItemRange above = ShareOf(item, ranges_, laid.first);
      const ItemRange below = ShareOf(item, ranges_, bands.frameRows - laid.end);
      ClearRows(*targets_, {above.begin, above.end}, !trail_, DepthClearOf(mode_));
      ClearRows(*targets_, {laid.end + below.begin, laid.end + below.end}, !trail_, DepthClearOf(mode_));
      break;
    }
    default: {
      // One band, drawn by this participant alone: the bins of every range in range order, which is face order.
      // Its rows are cleared first, by the participant that draws them, while they are in its cache.
      const DrawBands bands = DrawLayout();
      const RowBand band = bands.Band(item), laid = bands.Laid();
      if (band.first >= band.end) break;
      if (!clearsFirst_) ClearRows(*targets_, {std::max(band.first, laid.first), std::min(band.end, laid.end)}, !trail_,
                DepthClearOf(mode_));
      for (const std::vector<std::vector<int32_t>>& bins : bins_) {
        DispatchFaceList(values_, *mesh_, count_, bins[static_cast<size_t>(item)], mode_, *maps_, *targets_,
                         options_, band);
      }
      break;
    }
  }
}

void FrameRenderer::Begin(const ViewState& view, uint32_t frameCounter, const Mesh& mesh, const SurfaceMaps& maps,
                          RenderTargets& targets, const RasterOptions& options) {
  Setup(view, frameCounter, mesh, maps, targets, options);
  PrepareTargets(targets, view.mode, view.trail);
}

void FrameRenderer::Setup(const ViewState& view, uint32_t frameCounter, const Mesh& mesh, const SurfaceMaps& maps,
                          RenderTargets& targets, const RasterOptions& options) {
  mode_ = view.mode;
  projection_ = ProjectionFor(view.scale, targets.Size());
  rotation_ = ComputeFrameRotation(frameCounter, view.object);
  mesh_ = &mesh;
  maps_ = &maps;
  targets_ = &targets;
  options_ = options;
  count_ = UsableVertexCount(mesh);
  faceCount_ = UsableFaceCount(mesh);
  values_.Size(mesh.VertexRoom(), mesh.FaceRoom());

  // A corner outside the vertex list projects as the origin and reads a zero normal.
  values_.projected[count_] = ProjectVertex(Float3{0.0f, 0.0f, 0.0f}, projection_);
  ComputeCornerValues(TraitsOf(mode_), mesh, maps.ShadeMap, targets.Size(), count_, count_ + 1, values_);
}

void FrameRenderer::ComputeVertices(int begin, int end) {
  const ModeTraits& traits = TraitsOf(mode_);
  const Mesh& mesh = *mesh_;
  TransformPositions(mesh, rotation_, begin, end, values_.rotated);
  // A mode that reads no normal leaves them unrotated: its pixels do not depend on them.
  if (traits.readsNormals) TransformNormals(mesh, rotation_, begin, end, values_.rotated);

  // Projection, EnvCoords and shade colours once per vertex: the same values ProjectFace and DispatchFace
  // compute for every corner of that vertex.
  ProjectVertices(values_.rotated, projection_, begin, end, values_.projected.data());
  ComputeCornerValues(traits, mesh, maps_->ShadeMap, targets_->Size(), begin, end, values_);
}

void FrameRenderer::PrepareFaces(int begin, int end) {
  // All flat colours first: the faces' divisions and shade map reads do not wait for each other's drawing.
  if (TraitsOf(mode_).readsFlatColours) ComputeFlatColours(values_, *mesh_, count_, begin, end, maps_->ShadeMap);
}

void FrameRenderer::DrawFaces(int begin, int end) {
  DispatchFaces(values_, *mesh_, count_, begin, end, mode_, *maps_, *targets_, options_);
}

}  // namespace kalvor
