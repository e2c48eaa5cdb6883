// The parallel frame against the one-thread path: for every thread count the frame, the depth buffer, the maps
// and the mesh store come out byte for byte the same, over every mode, trail frames, the zoom extremes, Tab
// with a fixed seed and the map keys, on the samples, the generated large model and (when the corpus is there)
// jeep1. More threads than the machine has cores must work too. The copies on several threads draw with the
// widest lane forms of modes 4, 6, 7 and 8.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "support/test_frame.h"
#include "pipeline/frame_renderer.h"
#include "pipeline/row_bands.h"
#include "raster/span_choice.h"
#include "shell/key_commands.h"
#include "shell/model_file.h"
#include "shell/session.h"
#include "shell/startup.h"
#include "shell/viewer_state.h"
#include "support/fixture_paths.h"
#include "support/same_mesh.h"
#include "support/same_targets.h"
#include "support/started_state.h"

namespace kalvor {
namespace {

const int ThreadCounts[] = {2, 3, 4, 7, 8, 15};

struct SceneCase {
  const char* name;
  std::string model;
  std::vector<uint32_t> keys;  // run after the start-up
  int frames;                  // consecutive frames per mode (the trail carries from one to the next)
  bool corpus;                 // the model is in the corpus beside the checkout
};

void PrintTo(const SceneCase& c, std::ostream* os) { *os << c.name; }

std::vector<uint32_t> Repeat(uint32_t key, int times) { return std::vector<uint32_t>(static_cast<size_t>(times), key); }

std::vector<SceneCase> Cases() {
  const std::string torus = testing::SourcePath("samples/torus.3ds");
  return {
      {"Torus", torus, {}, 2, false},
      {"TorusTrail", torus, {KeyF1}, 4, false},
      {"TorusZoomedIn", torus, Repeat(KeyF3, 40), 1, false},
      {"TorusZoomedOut", torus, Repeat(KeyF4, 40), 1, false},
      {"HeartCornersOffScreen", torus, [] {
         std::vector<uint32_t> k = Repeat(KeyF3, 24);
         k.insert(k.begin(), KeyF2);
         return k;
       }(), 1, false},
      {"StillLifeTabAndMaps", testing::SourcePath("samples/still_life.3ds"), {KeyTab, KeyF5, KeyF6, KeyF7, KeyTab}, 2,
       false},
      {"LargeModel", testing::GeneratedModel("large.3ds"), {}, 2, false},
      {"Jeep1Trail", testing::CorpusModel("jeep1.3ds"), {KeyF1, KeyAdd}, 3, true},
  };
}

std::string CaseName(const ::testing::TestParamInfo<SceneCase>& info) { return info.param.name; }

bool Same(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }
using testing::SameTargets;

class ParallelFrameTest : public ::testing::TestWithParam<SceneCase> {
 protected:
  void SetUp() override {
    if (GetParam().corpus) KALVOR_SKIP_WITHOUT_CORPUS();
    one_ = std::make_unique<ViewerState>();  // ~17 MB each: on the heap
    one_->fixedSeed = true;
    one_->seed = 4321;
    ASSERT_EQ(LoadModel(*one_, GetParam().model.c_str()), ModelFileStatus::Loaded) << GetParam().model;
    RunStartupSequence(*one_);
    for (uint32_t key : GetParam().keys) RunKeyCommand(*one_, key);
  }

  // A copy of the one-thread state drawing with `threads`.
  std::unique_ptr<ViewerState> Copy(int threads, int bandRows = FrameRenderer::AutomaticBandRows) const {
    auto state = testing::CloneState(*one_);
    state->renderer.SetThreads(threads);
    state->renderer.SetBandRows(bandRows);
    // The copies draw modes 4, 6, 7 and 8 with the widest forms that run here, the one-thread state with four lanes:
    // both must give the same bytes.
    MappedTrianglesOf(DefaultMapLanes()).GiveTo(state->raster);
    return state;
  }

  // Every mode, GetParam().frames frames each from counter `start`, on both states; every output compared.
  void ExpectSameFrames(ViewerState& many, uint32_t start) {
    ASSERT_GT(many.renderer.Threads(), 1);
    for (int m = 0; m < ModeCount; ++m) {
      one_->view.mode = many.view.mode = ModeAt(m);
      one_->frameCounter = many.frameCounter = (start + 11u * static_cast<uint32_t>(m)) % 256;
      for (int f = 0; f < GetParam().frames; ++f) {
        RenderNextFrame(*one_);
        RenderNextFrame(many);
        const std::string where = "mode " + std::to_string(m) + " frame " + std::to_string(f) + " threads " +
                                  std::to_string(many.renderer.Threads());
        ASSERT_TRUE(SameTargets(one_->targets, many.targets)) << where;
        ASSERT_TRUE(testing::SameMesh(one_->mesh, many.mesh)) << where;
        ASSERT_TRUE(Same(&one_->maps, &many.maps, sizeof(SurfaceMaps))) << where;
      }
    }
  }

  std::unique_ptr<ViewerState> one_;
};

TEST_P(ParallelFrameTest, EveryThreadCountDrawsTheOneThreadBytes) {
  for (int threads : ThreadCounts) {
    auto many = Copy(threads);
    ASSERT_NO_FATAL_FAILURE(ExpectSameFrames(*many, static_cast<uint32_t>(threads) * 29u));
  }
}

// Bands of one row, of a height that leaves a short last band, and one band per participant.
TEST_P(ParallelFrameTest, EveryBandLayoutDrawsTheOneThreadBytes) {
  for (int rows : {1, 5, 32, (FrameHeight + 3) / 4}) {
    SCOPED_TRACE(::testing::Message() << "band rows " << rows);
    auto many = Copy(4, rows);
    ASSERT_NO_FATAL_FAILURE(ExpectSameFrames(*many, static_cast<uint32_t>(rows)));
  }
}

INSTANTIATE_TEST_SUITE_P(Scenes, ParallelFrameTest, ::testing::ValuesIn(Cases()), CaseName);

// The clears alone on a pool leave the targets a one-thread clear leaves, every cell of them (the rows' padding
// too), at the default size and at one whose rows are padded and whose last band is short.
TEST(ParallelClearTest, ClearTargetsMatchesTheOneThreadClear) {
  for (const FrameSize size : {FrameSize{}, FrameSize{17, 9}}) {
    RenderTargets one(size), many(size);
    FrameRenderer pool;
    pool.SetThreads(7);
    pool.SetBandRows(3);
    FrameRenderer plain;
    const size_t bytes = size.Cells() * sizeof(uint32_t);
    for (RenderMode mode : {RenderMode::FlatShading, RenderMode::FloatDepthFlatShading}) {
      for (RenderTargets* t : {&one, &many}) {
        std::memset(t->FrameBuffer, 0x5A, bytes);
        std::memset(t->DepthBuffer, 0x5A, bytes);
      }
      plain.ClearTargets(one, mode);
      pool.ClearTargets(many, mode);
      EXPECT_TRUE(Same(one.FrameBuffer, many.FrameBuffer, bytes)) << ModeIndex(mode);
      EXPECT_TRUE(Same(one.DepthBuffer, many.DepthBuffer, bytes)) << ModeIndex(mode);
      EXPECT_EQ(many.DepthBuffer[size.Cells() - 1], DepthClearOf(mode));
      EXPECT_EQ(many.FrameBuffer[size.Cells() - 1], 0u);
    }
  }
}

// Work other than a frame on the frame's threads: every item of every phase runs exactly once, no item before
// the phase ahead of it has finished, on any thread count (more than the cores too); the frames after it draw as
// before.
TEST(ParallelFrameItemsTest, EveryItemRunsOncePhaseByPhase) {
  const int items[PhasedWork::MaxPhases] = {37, 5, 300};
  auto state = testing::StartedState(testing::SourcePath("samples/torus.3ds"));
  auto expected = std::make_unique<RenderTargets>();
  auto drawn = std::make_unique<RenderTargets>();
  for (int threads : {1, 2, 7, 20}) {
    FrameRenderer renderer;
    renderer.SetThreads(threads);
    std::vector<std::atomic<int>> runs[PhasedWork::MaxPhases];
    std::atomic<int> done[PhasedWork::MaxPhases] = {};
    std::atomic<int> early{0};
    for (int phase = 0; phase < PhasedWork::MaxPhases; ++phase) {
      runs[phase] = std::vector<std::atomic<int>>(static_cast<size_t>(items[phase]));
    }
    renderer.RunItems(items, [&](int phase, int item) {
      if (phase > 0 && done[phase - 1].load() != items[phase - 1]) early.fetch_add(1);
      runs[phase][static_cast<size_t>(item)].fetch_add(1);
      done[phase].fetch_add(1);
    });
    EXPECT_EQ(early.load(), 0) << threads << " threads";
    for (int phase = 0; phase < PhasedWork::MaxPhases; ++phase) {
      for (int item = 0; item < items[phase]; ++item) {
        ASSERT_EQ(runs[phase][static_cast<size_t>(item)].load(), 1) << threads << " threads, phase " << phase << " item " << item;
      }
    }
    ViewState view = state->view;
    view.mode = RenderMode::GouraudShading;
    FrameRenderer().Render(view, 40, state->mesh, state->maps, *expected, state->raster);
    renderer.Render(view, 40, state->mesh, state->maps, *drawn, state->raster);
    EXPECT_TRUE(SameTargets(*expected, *drawn)) << threads << " threads";
  }
}

// A renderer moved elsewhere takes its pool along and draws the one-thread bytes, also once the object it was
// moved from has gone; the renderer moved from draws on one thread.
TEST(ParallelMoveTest, AMovedRendererTakesItsPoolAlong) {
  // A copy would start threads of its own: renderers and states are moved, and cloned by hand.
  static_assert(!std::is_copy_constructible_v<FrameRenderer> && !std::is_copy_assignable_v<FrameRenderer>);
  static_assert(!std::is_copy_constructible_v<ViewerState> && std::is_move_constructible_v<ViewerState>);
  auto state = testing::StartedState(testing::SourcePath("samples/torus.3ds"));
  auto expected = std::make_unique<RenderTargets>();
  auto drawn = std::make_unique<RenderTargets>();
  auto drawsTheOneThreadBytes = [&](FrameRenderer& renderer) {
    for (RenderMode mode : {RenderMode::Points, RenderMode::GouraudShading}) {
      ViewState view = state->view;
      view.mode = mode;
      FrameRenderer().Render(view, 90, state->mesh, state->maps, *expected, state->raster);
      renderer.Render(view, 90, state->mesh, state->maps, *drawn, state->raster);
      if (!SameTargets(*expected, *drawn)) return false;
    }
    return true;
  };
  auto from = std::make_unique<FrameRenderer>();
  from->SetThreads(4);
  ASSERT_TRUE(drawsTheOneThreadBytes(*from));
  auto to = std::make_unique<FrameRenderer>(std::move(*from));
  EXPECT_EQ(to->Threads(), 4);
  EXPECT_EQ(from->Threads(), 1);
  EXPECT_TRUE(drawsTheOneThreadBytes(*to));
  EXPECT_TRUE(drawsTheOneThreadBytes(*from));
  *from = std::move(*to);  // and back, by assignment, over the renderer's own scratch
  to.reset();
  EXPECT_EQ(from->Threads(), 4);
  EXPECT_TRUE(drawsTheOneThreadBytes(*from));
}

// Every row belongs to exactly one participant, and ForEachBand hands each participant exactly its rows of a
// range, top first.
TEST(RowBandsTest, BandsPartitionTheRowsOfAnyRange) {
  for (const RowBands bands : {RowBands{8, 15}, RowBands{1, 2}, RowBands{32, 3}, RowBands{675, 4}, RowBands{7, 1}}) {
    for (const auto& range : {std::pair<int, int>{0, 674}, {-40, 3}, {200, 230}, {670, 900}, {-9, -1}, {675, 700}}) {
      std::vector<int> owner(FrameHeight, -1);
      for (int p = 0; p < bands.participants; ++p) {
        int last = -1;
        bands.ForEachBand(p, range.first, range.second, [&](RowBand band) {
          EXPECT_GT(band.first, last);
          last = band.first;
          for (int y = band.first; y < band.end; ++y) {
            EXPECT_EQ((y / bands.height) % bands.participants, p);  // band j is participant j mod n's
            if (y >= range.first && y <= range.second) {
              EXPECT_EQ(owner[y], -1) << "row " << y;
              owner[y] = p;
            }
          }
        });
      }
      for (int y = 0; y < FrameHeight; ++y) {
        const bool inRange = y >= range.first && y <= range.second;
        EXPECT_EQ(owner[y] >= 0, inRange) << "height " << bands.height << " row " << y;
      }
    }
  }
}

// The drawing's bands partition the frame's rows in band order wherever they are laid, and BandOf names the band
// that holds a row: over a range at the top, the middle or the bottom, wider or narrower than the bands can
// cover, at a minimum height, and in the uniform layout with a short last band.
TEST(RowBandsTest, DrawBandsPartitionTheFrameWhereverTheyLie) {
  const int rows = 677;
  const DrawBands layouts[] = {DrawBands::Over(0, rows - 1, 52, rows),    DrawBands::Over(200, 230, 52, rows),
                               DrawBands::Over(300, 300, 4, rows),        DrawBands::Over(670, 676, 3, rows),
                               DrawBands::Over(100, 400, 104, rows, 8),   DrawBands::Over(0, 5, 1, rows),
                               DrawBands::Uniform(12, rows),             DrawBands::Uniform(rows, rows)};
  for (const DrawBands& bands : layouts) {
    SCOPED_TRACE(::testing::Message() << "origin " << bands.origin << " height " << bands.height << " count "
                                      << bands.count);
    int next = 0;  // the first row no band has held yet
    for (int j = 0; j < bands.count; ++j) {
      const RowBand band = bands.Band(j);
      ASSERT_EQ(band.first, next) << "band " << j;
      ASSERT_GE(band.end, band.first) << "band " << j;
      for (int y = band.first; y < band.end; ++y) ASSERT_EQ(bands.BandOf(y), j) << "row " << y;
      next = band.end;
    }
    EXPECT_EQ(next, rows);
  }
  EXPECT_EQ(DrawBands::Over(100, 400, 104, rows, 8).height, 8);
  EXPECT_EQ(DrawBands::Over(100, 399, 10, rows).height, 30);
}

// Balanced bands partition the frame's rows in band order on bucket edges, BandOf names the band that holds a
// row, and each band's work is within one bucket of an even share: for work spread evenly, heaped in one bucket,
// absent, in the laid rows' first or last bucket only, and for more bands than buckets.
TEST(RowBandsTest, BalancedBandsShareOutTheWorkOnBucketEdges) {
  const int rows = 677, shift = 3, buckets = (rows + 7) >> shift;
  struct Case {
    const char* name;
    int32_t top, bottom;
    int count;
    std::vector<uint64_t> weights;  // by bucket; empty: 1 + k % 7 for bucket k
  };
  std::vector<uint64_t> heap(static_cast<size_t>(buckets), 1), none(static_cast<size_t>(buckets), 0),
      ends(static_cast<size_t>(buckets), 0);
  heap[40] = 10000;
  ends[100 >> shift] = ends[400 >> shift] = 500;
  const Case cases[] = {{"spread", 0, rows - 1, 16, {}},        {"heap", 3, 600, 8, heap},
                        {"none", 200, 230, 12, none},           {"ends", 100, 400, 6, ends},
                        {"more bands than buckets", 670, 676, 5, {}}, {"one band", 0, 5, 1, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint64_t> weights = c.weights;
    if (weights.empty()) {
      for (int k = 0; k < buckets; ++k) weights.push_back(1 + static_cast<uint64_t>(k % 7));
    }
    std::vector<int32_t> tops(static_cast<size_t>(c.count) + 1);
    std::vector<uint16_t> bucketBands(static_cast<size_t>(buckets));
    const DrawBands bands =
        DrawBands::Balanced(c.top, c.bottom, c.count, rows, shift, weights.data(), tops.data(), bucketBands.data());
    EXPECT_EQ(bands.Laid().first, c.top);
    EXPECT_EQ(bands.Laid().end, c.bottom + 1);
    uint64_t total = 0, largest = 0;
    for (int k = c.top >> shift; k <= c.bottom >> shift; ++k) {
      total += weights[static_cast<size_t>(k)];
      largest = std::max(largest, weights[static_cast<size_t>(k)]);
    }
    int next = 0;
    for (int j = 0; j < bands.count; ++j) {
      const RowBand band = bands.Band(j);
      ASSERT_EQ(band.first, next) << "band " << j;
      ASSERT_GE(band.end, band.first) << "band " << j;
      if (band.end < rows) {
        EXPECT_EQ(band.end % 8, 0) << "band " << j;
      }
      uint64_t work = 0;
      for (int y = band.first; y < band.end; ++y) {
        ASSERT_EQ(bands.BandOf(y), j) << "row " << y;
        if (y % 8 == 0 && y >= (c.top & ~7) && y <= c.bottom) work += weights[static_cast<size_t>(y >> shift)];
      }
      EXPECT_LE(work, total / static_cast<uint64_t>(c.count) + largest + 1) << "band " << j;
      next = band.end;
    }
    EXPECT_EQ(next, rows);
  }
}

}  // namespace
}  // namespace kalvor
