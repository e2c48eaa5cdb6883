// The frame renderer: one frame of a scene into its targets, with the per-frame scratch it owns.
#pragma once

#include <cstdint>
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
// into ranges, the clears into each participant's row bands (RowBands), and the drawing band by band, each band
// taken by whichever participant is free and drawn with its faces in face order; the same bytes for every
// thread count.
// Renderers share nothing: each draws with its own scratch into the targets it is given.
class FrameRenderer {
 public:
  // Band height of the parallel frame unless SetBandRows sets one: about four bands per participant, at least
  // 8 rows (of fixed heights 4, 8 and 16 and of 2, 4 or 8 bands per participant, this drew jeep1 and the large
  // model fastest from 2 to 15 threads: fewer, higher bands repeat the set-up of fewer faces).
  static constexpr int AutomaticBandRows = 0;

  // The participants of every later frame, 1 .. MaxThreads; the pool is started here, once. One thread is the
  // plain path: no pool, no worker thread.
  void SetThreads(int threads);
  FrameRenderer() = default;
  FrameRenderer(const FrameRenderer&) = default;
  FrameRenderer& operator=(const FrameRenderer&) = default;
  // The workers stop before the scratch they may still be looking at goes.
  ~FrameRenderer() { pool_.pool.reset(); }
  int Threads() const { return pool_.pool ? pool_.pool->Size() : 1; }
  void SetBandRows(int rows) { bandRows_ = rows; }
  // A frame's clears alone (no trail) for `mode`, on as many threads as a frame.
  void ClearTargets(RenderTargets& targets, RenderMode mode);

  void Render(const ViewState& view, uint32_t frameCounter, const Mesh& mesh, const SurfaceMaps& maps,
              RenderTargets& targets, const RasterOptions& options);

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
  RowBands Bands() const;
  // A parallel frame (or, with clearOnly_, the clears alone) on the pool: Setup's frame in three phases of
  // items (vertex ranges with the clears, face ranges binned by band, bands), each item taken by whichever
  // participant is free.
  void RunOnPool(WorkerPool& pool);
  static void TakePart(void* self, int index, uint32_t tag);
  void DoItem(int phase, int item);

  // A copy of a renderer starts a pool of its own with as many threads.
  struct OwnPool {
    std::unique_ptr<WorkerPool> pool;
    OwnPool() = default;
    OwnPool(const OwnPool& other) : pool(Same(other)) {}
    OwnPool& operator=(const OwnPool& other) {
      if (this != &other) pool = Same(other);
      return *this;
    }
    static std::unique_ptr<WorkerPool> Same(const OwnPool& other) {
      return other.pool ? std::make_unique<WorkerPool>(other.pool->Size()) : nullptr;
    }
  };
  OwnPool pool_;
  // The items of the pool's job; a copy of a renderer starts with counters of its own.
  struct OwnWork {
    PhasedWork work;
    OwnWork() = default;
    OwnWork(const OwnWork&) {}
    OwnWork& operator=(const OwnWork&) { return *this; }
  };
  OwnWork work_;
  bool clearOnly_ = false;
  bool trail_ = false;
  int ranges_ = 0;                                       // vertex and face ranges of the parallel frame
  std::vector<std::vector<std::vector<int32_t>>> bins_;  // face range -> band -> faces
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
