// The frame renderer: one frame of a scene into its targets, with the per-frame scratch it owns.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "maps/surface_maps.h"
#include "pipeline/face_dispatch.h"
#include "pipeline/render_modes.h"
#include "pipeline/render_targets.h"
#include "pipeline/row_bands.h"
#include "pipeline/transform_projection.h"
#include "pipeline/view_state.h"
#include "pipeline/worker_pool.h"
#include "scene/mesh_store.h"

namespace kalvor {

// A frame is Begin, then the per-vertex pass over every vertex, then the per-face passes over every face.
// Each pass takes an explicit range, and ranges of one pass touch disjoint scratch entries, so a pass may be
// split between callers; a pass needs the whole of the one before it. Render runs them all on one thread,
// or, after SetThreads(n > 1), on a pool of n: the vertices, flat colours and the binning of faces by band split
// into ranges, and the drawing band by band (DrawBands), each band cleared and drawn by whichever participant is
// free, with its faces in face order; the same bytes for every thread count.
// Renderers share nothing: each draws with its own scratch into the targets it is given.
class FrameRenderer {
 public:
  // The clears of ClearTargets go in bands of about four per participant, at least 8 rows. A frame's drawing goes
  // in DrawBandsPerParticipant bands per participant laid over the rows its vertices reach, at least
  // MinDrawBandRows high: more, thinner bands share out an object that fills only part of the frame evenly,
  // fewer, higher bands repeat the set-up of fewer faces. Each band's rows are cleared by the participant that
  // draws them, just before, so that they are still in its cache; the rows above and below every vertex are
  // cleared in shares after the bands, by whoever is free. Modes that draw only points or lines touch few of the
  // rows they clear: their clears go first, with the vertices, in the clears' own bands (large stores that bypass
  // the cache). SetBandRows(rows) lays both in bands of `rows` from the frame's top instead (for tests).
  static constexpr int AutomaticBandRows = 0;
  static constexpr int DrawBandsPerParticipant = 8;
  static constexpr int MinDrawBandRows = 8;
  // Balanced bands instead: BalancedBandsPerParticipant bands per participant whose edges share out the frame's
  // vertices (and rows) evenly, on edges of MinDrawBandRows-row buckets. Each band sets up again every face that
  // reaches into it from the band before, so fewer bands of even work cost less than many of even height.
  static constexpr bool BalancedBands = true;
  static constexpr int BalancedBandsPerParticipant = 4;

  // The participants of every later frame, 1 .. MaxThreads; the pool is started here, once. One thread is the
  // plain path: no pool, no worker thread.
  void SetThreads(int threads);
  // Move-only: the pool's threads belong to one renderer. A renderer moved from draws on one thread.
  FrameRenderer() = default;
  FrameRenderer(const FrameRenderer&) = delete;
  FrameRenderer& operator=(const FrameRenderer&) = delete;
  FrameRenderer(FrameRenderer&&) noexcept = default;
  FrameRenderer& operator=(FrameRenderer&&) noexcept = default;
  ~FrameRenderer() = default;
  int Threads() const { return parallel_ ? parallel_->pool.Size() : 1; }
  void SetBandRows(int rows) { bandRows_ = rows; }
  // A frame's clears alone (no trail) for `mode`, on as many threads as a frame.
  void ClearTargets(RenderTargets& targets, RenderMode mode);

  void Render(const ViewState& view, uint32_t frameCounter, const Mesh& mesh, const SurfaceMaps& maps,
              RenderTargets& targets, const RasterOptions& options);

  // Other work on the frame's threads, between frames: item(phase, i) for every i below items[phase], phase by
  // phase (a phase starts once the one before has finished), each item run by whichever participant is free, the
  // caller among them; returns when all are done. On one thread, the items in order.
  using ItemFn = std::function<void(int phase, int item)>;
  void RunItems(const int (&items)[PhasedWork::MaxPhases], const ItemFn& item);

  // Clears (or fades) the targets, fixes the frame's rotation and computes the values of a corner outside the
  // vertex list. The inputs must stay unchanged until the frame's last pass.
  void Begin(const ViewState& view, uint32_t frameCounter, const Mesh& mesh, const SurfaceMaps& maps,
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
  void Setup(const ViewState& view, uint32_t frameCounter, const Mesh& mesh, const SurfaceMaps& maps,
             RenderTargets& targets, const RasterOptions& options);
  // The clears' bands; the drawing's bands, their number fixed before the frame and their rows laid once the
  // vertices are projected.
  RowBands ClearBands() const;
  int DrawBandCount() const;
  // Lays the drawing's bands (layout_) once the vertices are projected: the end of a parallel frame's first phase.
  void LayDrawBands();
  void EndPhase(int phase);
  struct RowExtent {
    int32_t top, bottom;
  };
  // The pool with what its workers look at of a job, on the heap: a worker that comes late to a frame may still
  // read the job's record and counters after the frame has ended, so they stay at one place for the life of the
  // pool, wherever the renderer moves, and go only after its threads have stopped (members end in reverse).
  struct Parallel {
    explicit Parallel(int threads) : pool(threads) {}
    FrameRenderer* owner = nullptr;  // the renderer whose frame the current job draws
    WorkerPool::Job job{&FrameRenderer::TakePart, this};
    PhasedWork work;
    WorkerPool pool;
  };

  // A parallel frame (or, with clearOnly_, the clears alone) on the pool: Setup's frame in three phases of
  // items (vertex ranges with the clears, face ranges binned by band, bands), each item taken by whichever
  // participant is free.
  void RunOnPool(Parallel& parallel);
  static void TakePart(void* parallel, int index, uint32_t tag);
  void DoItem(int phase, int item);

  std::unique_ptr<Parallel> parallel_;
  const ItemFn* items_ = nullptr;  // RunItems' work while it runs, in place of a frame's
  bool clearOnly_ = false;
  bool clearsFirst_ = false;  // the frame's clears go with the vertices (points and lines)
  bool trail_ = false;
  int ranges_ = 0;                                       // vertex and face ranges of the parallel frame
  std::vector<std::vector<std::vector<int32_t>>> bins_;  // face range -> band -> faces
  std::vector<RowExtent> extents_;                        // vertex range -> rows its vertices reach
  std::vector<uint32_t> rowCounts_;                       // vertex range -> row bucket -> its vertices there
  std::vector<uint64_t> bucketWeights_;                   // row bucket -> the work of its rows
  std::vector<int32_t> bandTops_;                         // the balanced bands' edges
  std::vector<uint16_t> bucketBands_;                     // row bucket -> its balanced band
  DrawBands layout_{0, 1, 1};                             // the frame's drawing bands, from its first phase's end
  int bandRows_ = AutomaticBandRows;
  RenderMode mode_ = RenderMode::Points;
  Projection projection_{};
  FrameRotation rotation_{};
  const Mesh* mesh_ = nullptr;
  const SurfaceMaps* maps_ = nullptr;
  RenderTargets* targets_ = nullptr;
  RasterOptions options_;
  int count_ = 0;
  int faceCount_ = 0;
  VertexValues values_;
};

}  // namespace kalvor
