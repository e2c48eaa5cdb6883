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

// The balanced bands are laid by the vertices in each bucket of 2^BucketShift rows (MinDrawBandRows).
constexpr int BucketShift = 3;
static_assert(FrameRenderer::MinDrawBandRows == 1 << BucketShift, "a bucket is the least band");
int BucketCount(int frameRows) { return (frameRows + (1 << BucketShift) - 1) >> BucketShift; }
// A bucket's work: 100 for each of its vertices (the faces around them), and the rows' own work (their clears,
// and the spans of faces larger than a vertex's neighbourhood) as RowWeightShare per cent of all the vertices'
// weight, spread over the rows the vertices reach.
constexpr uint64_t RowWeightShare = 30;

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
  return (BalancedBands ? BalancedBandsPerParticipant : DrawBandsPerParticipant) * Threads();
}

void FrameRenderer::LayDrawBands() {
  const int frameRows = targets_->Size().height;
  if (bandRows_ != AutomaticBandRows) {
    layout_ = DrawBands::Uniform(std::clamp(bandRows_, 1, frameRows), frameRows);
    return;
  }
  if (clearsFirst_) {
    layout_ = DrawBands::Uniform(ClearBands().height, frameRows);
    return;
  }
  // The rows the vertices reach (the corner outside the vertex list too), whose faces are all the work.
  int32_t top = PointY(values_.projected[static_cast<size_t>(count_)].point), bottom = top;
  for (const RowExtent& e : extents_) {
    top = std::min(top, e.top);
    bottom = std::max(bottom, e.bottom);
  }
  top = std::clamp(top, 0, frameRows - 1);
  bottom = std::clamp(bottom, top, frameRows - 1);
  if (!BalancedBands) {
    layout_ = DrawBands::Over(top, bottom, DrawBandCount(), frameRows, MinDrawBandRows);
    return;
  }
  // Each bucket's work from the vertex ranges' counts, and the bands that share it out.
  const int buckets = BucketCount(frameRows);
  const uint64_t rows = static_cast<uint64_t>(bottom - top + 1);
  const uint64_t perRow = (static_cast<uint64_t>(count_) * RowWeightShare + rows - 1) / rows;
  bucketWeights_.resize(static_cast<size_t>(buckets));
  for (int k = top >> BucketShift; k <= bottom >> BucketShift; ++k) {
    uint64_t vertices = 0;
    for (int r = 0; r < ranges_; ++r) vertices += rowCounts_[static_cast<size_t>(r * buckets + k)];
    const int32_t first = std::max(top, k << BucketShift), end = std::min(bottom + 1, (k + 1) << BucketShift);
    bucketWeights_[static_cast<size_t>(k)] = vertices * 100 + static_cast<uint64_t>(end - first) * perRow;
  }
  const int count = DrawBandCount();
  bandTops_.resize(static_cast<size_t>(count) + 1);
  bucketBands_.resize(static_cast<size_t>(buckets));
  layout_ = DrawBands::Balanced(top, bottom, count, frameRows, BucketShift, bucketWeights_.data(), bandTops_.data(),
                                bucketBands_.data());
}

void FrameRenderer::RunOnPool(Parallel& parallel) {
  WorkerPool& pool = parallel.pool;
  // More ranges than participants, so that the others share out the ranges of one that starts late.
  ranges_ = 4 * pool.Size();
  const int bandCount = clearOnly_ ? 0 : DrawBandCount();
  if (!clearOnly_) {
    extents_.resize(static_cast<size_t>(ranges_));
    if (BalancedBands) rowCounts_.resize(static_cast<size_t>(ranges_ * BucketCount(targets_->Size().height)));
    bins_.resize(static_cast<size_t>(ranges_));
    for (std::vector<std::vector<int32_t>>& bins : bins_) bins.resize(static_cast<size_t>(bandCount));
  }
  // The bands, then (where the bands clear their rows) the clears of the rows outside them.
  const int drawItems = clearOnly_ ? 0 : bandCount + (clearsFirst_ ? 0 : ranges_);
  const int items[PhasedWork::MaxPhases] = {ranges_, clearOnly_ ? 0 : ranges_, drawItems};
  const uint32_t tag = pool.NextTag();
  parallel.work.Reset(tag, pool.Size(), items);
  parallel.owner = this;
  pool.Launch(parallel.job);
  // The caller takes part too, and returns only once every item of the frame is done: no worker reads the
  // owner after that.
  parallel.work.Take(
      tag, 0, true, [this](int phase, int item) { DoItem(phase, item); }, [this](int phase) { EndPhase(phase); });
}

void FrameRenderer::TakePart(void* context, int index, uint32_t tag) {
  Parallel& parallel = *static_cast<Parallel*>(context);
  parallel.work.Take(
      tag, index, WorkersWaitForFrame, [&parallel](int phase, int item) { parallel.owner->DoItem(phase, item); },
      [&parallel](int phase) { parallel.owner->EndPhase(phase); });
}

void FrameRenderer::EndPhase(int phase) {
  // Once every vertex is projected, the drawing's bands are laid, once for the frame's binning and drawing.
  if (phase == 0 && items_ == nullptr && !clearOnly_) LayDrawBands();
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
      // For balanced bands, the range's vertices by the row buckets they lie in (those outside the frame in the
      // nearest).
      const int frameRows = targets_->Size().height, buckets = BucketCount(frameRows);
      uint32_t* counts = nullptr;
      if (BalancedBands && !clearsFirst_) {
        counts = rowCounts_.data() + static_cast<size_t>(item) * static_cast<size_t>(buckets);
        std::fill(counts, counts + buckets, 0u);
      }
      for (int i = vertices.begin; i < vertices.end; ++i) {
        const int32_t y = PointY(values_.projected[static_cast<size_t>(i)].point);
        extent.top = std::min(extent.top, y);
        extent.bottom = std::max(extent.bottom, y);
        if (counts != nullptr) ++counts[std::clamp(y, 0, frameRows - 1) >> BucketShift];
      }
      if (trail_ && item == 0) FadeFrame(targets_->FrameBuffer, targets_->Size(), 1);
      break;
    }
    case 1: {
      // The flat colours of one face range (they read the rotated normals of every vertex range), and its
      // faces binned by the bands their rows reach, in face order.
      const ItemRange faces = ShareOf(item, ranges_, faceCount_);
      PrepareFaces(faces.begin, faces.end);
      BinFaces(values_, *mesh_, count_, faces.begin, faces.end, layout_, bins_[static_cast<size_t>(item)]);
      break;
    }
    default: {
      const DrawBands& bands = layout_;
      const RowBand laid = bands.Laid();
      if (item >= bands.count) {
        // A share of the rows above and below every vertex, which no band draws: the rows above first, then
        // those below. They come after the bands, so they fill the time of participants whose bands are done.
        const ItemRange rows = ShareOf(item - bands.count, ranges_, laid.first + bands.frameRows - laid.end);
        const int32_t depthClear = DepthClearOf(mode_);
        ClearRows(*targets_, {rows.begin, std::min(rows.end, laid.first)}, !trail_, depthClear);
        ClearRows(*targets_, {laid.end + std::max(rows.begin - laid.first, 0), laid.end + rows.end - laid.first},
                  !trail_, depthClear);
        break;
      }
      // One band, drawn by this participant alone: the bins of every range in range order, which is face order.
      // Its rows are cleared first, by the participant that draws them, while they are in its cache.
      const RowBand band = bands.Band(item);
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
