// Frames of other sizes than the default: the projection's centre, start scale and depth scale, the trail fade
// over padded rows, every thread count at odd and large sizes, and the largest size in every mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "pipeline/frame_renderer.h"
#include "pipeline/render_targets.h"
#include "pipeline/transform_projection.h"
#include "pipeline/view_state.h"
#include "shell/frame_size.h"
#include "shell/key_commands.h"
#include "shell/model_file.h"
#include "shell/session.h"
#include "shell/startup.h"
#include "shell/viewer_state.h"
#include "support/fixture_paths.h"
#include "support/same_targets.h"
#include "support/started_state.h"

namespace kalvor {
namespace {

const FrameSize Largest{7680, 4320};

TEST(ProjectionForTest, CentreAndDepthScaleFollowTheSize) {
  const struct {
    FrameSize size;
    double centreX, centreY;
  } cases[] = {{FrameSize{}, 600, 337}, {{17, 9}, 8, 4}, {{1201, 677}, 600, 338}, {Largest, 3840, 2160}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.size.width << "x" << c.size.height);
    const float scale = StartScaleFor(c.size.height);
    const Projection p = ProjectionFor(scale, c.size);
    EXPECT_EQ(p.centreX, c.centreX);
    EXPECT_EQ(p.centreY, c.centreY);
    EXPECT_EQ(p.scale, scale);
    EXPECT_EQ(p.depthScale, static_cast<float>(static_cast<double>(scale) * 675.0 / c.size.height));
    // The depth scale stays near the default's: depths do not grow with the frame.
    EXPECT_NEAR(p.depthScale, 337.0f, 0.01f);
  }
  // At the default size the depth scale is the scale itself, whatever the zoom.
  for (float scale : {337.0f, 404.4f, 1.0f, 123456.7f}) EXPECT_EQ(ProjectionFor(scale, FrameSize{}).depthScale, scale);
}

TEST(StartScaleTest, FillsTheSameShareOfTheHeightAndResizingKeepsTheZoom) {
  EXPECT_EQ(StartScaleFor(675), 337.0f);
  EXPECT_EQ(StartScaleFor(4320), static_cast<float>(337.0 * 4320 / 675));
  EXPECT_EQ(StartScaleFor(16), static_cast<float>(337.0 * 16 / 675));
  // From the start scale of one height to the start scale of another, exactly.
  for (int rows : {16, 360, 677, 2160, 4320}) EXPECT_EQ(RescaleFor(StartScaleFor(675), 675, rows), StartScaleFor(rows));
  const float zoomed = 337.0f * 1.2f * 1.2f;
  EXPECT_EQ(RescaleFor(zoomed, 675, 1350), static_cast<float>(static_cast<double>(zoomed) * 2.0));
}

// The fade's groups run over the padded rows in memory order: the grouped pass equals the byte-wise reference at
// widths that are not multiples of four, and only the rows the rule names change.
TEST(FadeSizesTest, GroupedPassMatchesTheReferenceAtPaddedWidths) {
  for (const FrameSize size : {FrameSize{17, 16}, FrameSize{1201, 677}, FrameSize{18, 9}, FrameSize{16, 16}}) {
    SCOPED_TRACE(::testing::Message() << size.width << "x" << size.height);
    std::mt19937 random(size.width * 31 + size.height);
    std::vector<uint32_t> grouped(size.Cells());
    for (uint32_t& cell : grouped) cell = static_cast<uint32_t>(random());
    std::vector<uint32_t> reference = grouped;
    const std::vector<uint32_t> before = grouped;
    FadeFrame(grouped.data(), size, 2);
    FadeFrameScalar(reference.data(), size, 2);
    ASSERT_EQ(grouped, reference);
    const size_t stride = static_cast<size_t>(size.stride);
    for (size_t i = 0; i < stride; ++i) ASSERT_EQ(grouped[i], 0u);  // row 0
    for (size_t i = 0; i < stride; ++i) ASSERT_EQ(grouped[(size.height - 3) * stride + i], 0u);
    ASSERT_TRUE(std::equal(grouped.begin() + (size.height - 2) * stride, grouped.end(),
                           before.begin() + (size.height - 2) * stride));  // the last two rows keep theirs
  }
}

// A state showing the torus at `size`, its scale the start scale of that height.
std::unique_ptr<ViewerState> StateAt(FrameSize size, const std::vector<uint32_t>& keys = {}) {
  auto state = std::make_unique<ViewerState>();
  state->fixedSeed = true;
  state->seed = 99;
  state->targets.Resize(size);
  EXPECT_EQ(LoadModel(*state, testing::SourcePath("samples/torus.3ds").c_str()), ModelFileStatus::Loaded);
  RunStartupSequence(*state);
  for (uint32_t key : keys) RunKeyCommand(*state, key);
  return state;
}

// Every thread count draws the one-thread bytes at odd and large sizes too, in a few modes each: bands follow
// the height, the last one short.
TEST(FrameSizeThreadsTest, EveryThreadCountDrawsTheOneThreadBytesAtEverySize) {
  const struct {
    FrameSize size;
    std::vector<int> modes;
  } cases[] = {
      {{16, 16}, {0, 2, 10, 11, 13}},   {{17, 9}, {0, 1, 5, 9, 13}},  {{1201, 677}, {0, 4, 8, 10, 12}},
      {{3840, 2160}, {0, 3, 10, 11}},   {Largest, {1, 11}},
  };
  for (const auto& c : cases) {
    auto one = StateAt(c.size, {KeyF1});  // the trail: the fade over every row as well
    for (int threads : {3, 8}) {
      auto many = testing::CloneState(*one);
      many->renderer.SetThreads(threads);
      for (int m : c.modes) {
        SCOPED_TRACE(::testing::Message() << c.size.width << "x" << c.size.height << " mode " << m << " threads "
                                          << threads);
        auto reference = testing::CloneState(*one);
        reference->view.mode = many->view.mode = ModeAt(m);
        for (int f = 0; f < 2; ++f) {
          RenderNextFrame(*reference);
          RenderNextFrame(*many);
        }
        ASSERT_TRUE(testing::SameTargets(reference->targets, many->targets));
        many->targets = one->targets;
        many->frameCounter = one->frameCounter;
      }
    }
  }
}

// The rows a frame of mode 1 draws on, as a share of the height.
double DrawnShareOfHeight(const ViewerState& state) {
  const FrameSize size = state.targets.Size();
  int top = size.height, bottom = -1;
  for (int y = 0; y < size.height; ++y) {
    const uint32_t* row = state.targets.FrameBuffer + static_cast<size_t>(y) * size.stride;
    if (std::any_of(row, row + size.width, [](uint32_t p) { return p != 0; })) {
      top = std::min(top, y);
      bottom = y;
    }
  }
  return bottom < top ? 0.0 : static_cast<double>(bottom - top + 1) / size.height;
}

// The largest frame in every mode at the start zoom and zoomed far in and out: every write stays inside the
// targets (the sanitizer build checks each), something is drawn, the depths stay below the clear values, and
// the object fills the share of the height it fills at the default size.
TEST(LargestFrameTest, EveryModeZoomedInAndOut) {
  auto standard = StateAt(FrameSize{});
  standard->view.mode = RenderMode::FlatShading;
  RenderNextFrame(*standard);
  const double share = DrawnShareOfHeight(*standard);
  ASSERT_GT(share, 0.2);

  auto state = StateAt(Largest);
  ASSERT_EQ(state->targets.Size(), Largest);
  const float start = state->view.scale;
  for (float zoom : {1.0f, 1.2f * 1.2f * 1.2f * 1.2f * 1.2f, 0.8f * 0.8f * 0.8f * 0.8f * 0.8f * 0.8f}) {
    for (int m = 0; m < ModeCount; ++m) {
      SCOPED_TRACE(::testing::Message() << "mode " << m << " zoom " << zoom);
      state->view.mode = ModeAt(m);
      state->view.scale = start * zoom;
      state->frameCounter = 0;
      RenderNextFrame(*state);
      const size_t cells = state->targets.Size().Cells();
      const uint32_t* frame = state->targets.FrameBuffer;
      ASSERT_TRUE(std::any_of(frame, frame + cells, [](uint32_t p) { return p != 0; }));
      if (TraitsOf(ModeAt(m)).depth == DepthKind::Integer && m != 0 && m != 13) {  // points and plain lines: none
        const int32_t clear = DepthClearOf(ModeAt(m));
        const int32_t* depth = state->targets.DepthBuffer;
        ASSERT_TRUE(std::any_of(depth, depth + cells, [clear](int32_t d) { return d != clear; }));
      }
      if (m == 1 && zoom == 1.0f) {
        EXPECT_NEAR(DrawnShareOfHeight(*state), share, 0.01);
      }
    }
  }
}

}  // namespace
}  // namespace kalvor
