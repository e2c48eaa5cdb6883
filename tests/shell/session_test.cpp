// The platform-free path (LoadModel, RenderNextFrame) and the viewer run on the headless platform.
#include "support/test_frame.h"
#include "shell/session.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "shell/frame_loop.h"
#include "shell/headless_platform.h"
#include "shell/key_commands.h"
#include "shell/startup.h"
#include "support/fixture_paths.h"
#include "support/started_state.h"
#include "support/temp_file.h"

namespace kalvor {
namespace {

using testing::TempFile;

const std::string Torus = testing::SourcePath("samples/torus.3ds");

using testing::StartedState;

bool SameFrame(const uint32_t* a, const uint32_t* b) { return std::memcmp(a, b, sizeof(uint32_t) * FramePixels) == 0; }

TEST(LoadModel, AModelBecomesTheImageAndAnythingElseLeavesTheLoadedOne) {
  // The length is explicit because the string contains zero bytes.
  const std::string bytes("\x4D\x4D\x06\x00\x00\x00", 6);
  const TempFile model("session_model.3ds", bytes), other("session_other.3ds", "\x4D\x3D\x06\x00\x00\x00");
  auto state = std::make_unique<ViewerState>();
  ASSERT_EQ(LoadModel(*state, model.path.c_str()), ModelFileStatus::Loaded);
  EXPECT_EQ(std::string(state->image.bytes.begin(), state->image.bytes.end()), bytes);

  const struct {
    const char* name;
    std::string path;
    ModelFileStatus status;
  } refused[] = {
      {"missing", ::testing::TempDir() + "session_no_such.3ds", ModelFileStatus::ReadError},
      {"directory", ::testing::TempDir(), ModelFileStatus::ReadError},
      {"other first chunk", other.path, ModelFileStatus::NotA3ds},
  };
  // The cases run on the same state, so the first model has to survive all three refusals in a
  // row. ReadModelFile empties the image it is given when it fails, so a read straight into the
  // state's image would lose the model.
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LoadModel(*state, c.path.c_str()), c.status);
    EXPECT_EQ(std::string(state->image.bytes.begin(), state->image.bytes.end()), bytes);
  }
}

TEST(RenderNextFrame, DrawsTheCurrentCounterThenAdvancesItAndWraps) {
  auto state = StartedState(Torus);
  auto reference = StartedState(Torus);
  // 0 and 1 are ordinary steps; 255 is the last value before the wrap to 0.
  for (uint32_t counter : {0u, 1u, 255u}) {
    SCOPED_TRACE(counter);
    state->frameCounter = counter;
    RenderNextFrame(*state);
    EXPECT_EQ(state->frameCounter, (counter + 1) % 256);
    // The reference gets the counter as an argument and never touches its own, so a frame drawn
    // after the advance would not match.
    reference->renderer.Render(reference->view, counter, reference->mesh, reference->maps, reference->targets,
                               reference->raster);
    EXPECT_TRUE(SameFrame(state->targets.FrameBuffer, reference->targets.FrameBuffer));
  }
  // After frame 255 comes frame 0, a different picture.
  RenderNextFrame(*state);
  // The reference still holds frame 255, while the state has moved on to frame 0.
  EXPECT_FALSE(SameFrame(state->targets.FrameBuffer, reference->targets.FrameBuffer));
}

TEST(HeadlessPlatform, QueuesPostedMessagesAndEndsWhenNothingIsLeft) {
  HeadlessPlatform platform;
  EXPECT_FALSE(platform.MessagePending());
  platform.Post(Message{MessageKind::KeyDown, KeySpace});
  // Queued behind the key, so the two must come out in that order.
  platform.PostQuit(3);
  ASSERT_TRUE(platform.MessagePending());
  EXPECT_EQ(platform.NextMessage().param, static_cast<uint32_t>(KeySpace));
  const Message quit = platform.NextMessage();
  EXPECT_EQ(quit.kind, MessageKind::Quit);
  EXPECT_EQ(quit.param, 3u);
  // With the queue empty, NextMessage answers with a quit instead of waiting, so a run without a
  // user comes to an end.
  EXPECT_EQ(platform.NextMessage().kind, MessageKind::Quit);
  std::string path = "unchanged";
  // No path was set, which counts as a cancelled choice, and the caller's string stays as it was.
  EXPECT_FALSE(platform.ChooseModelFile(path));
  EXPECT_EQ(path, "unchanged");
}

TEST(RunViewerHeadless, ChosenModelRunsUntilEscapeAndShowsEachFrameWithItsLabel) {
  auto state = std::make_unique<ViewerState>();
  HeadlessPlatform platform;
  // Stands in for the user's pick, since RunViewer is given no path and asks the chooser.
  platform.SetChosenPath(Torus);
  platform.Post(Message{MessageKind::KeyDown, KeySpace});
  platform.Post(Message{MessageKind::KeyDown, KeyEscape});
  EXPECT_EQ(RunViewer(platform, *state, nullptr), 0);
  // Space after the first frame, Escape after the second, the quit it posts after the third.
  EXPECT_EQ(platform.FramesPut(), 3);
  EXPECT_EQ(platform.Presents(), 4);  // the repaint after the chooser, then one per frame
  EXPECT_EQ(platform.StripClears(), 1);
  // The label of the last frame, drawn after Space moved the mode one step on from the start.
  EXPECT_EQ(platform.Label(), std::string(ModeLabel(RenderMode::TexturedLine), ModeNameLength));
  // The very buffer of the state, not a copy.
  EXPECT_EQ(platform.LastFrame(), state->targets.FrameBuffer);
  EXPECT_EQ(state->frameCounter, 3u);
  EXPECT_TRUE(platform.Messages().empty());

  // The same frames from the path the tool takes.
  auto reference = StartedState(Torus);
  // The calls repeat what the loop did: a frame with counter 0, Space, then frames with counters 1
  // and 2. Pressing the key before the first frame would give that frame another mode.
  RenderNextFrame(*reference);
  RunKeyCommand(*reference, KeySpace);
  RenderNextFrame(*reference);
  RenderNextFrame(*reference);
  // Both buffers now hold the third frame, drawn from counter 2.
  EXPECT_TRUE(SameFrame(state->targets.FrameBuffer, reference->targets.FrameBuffer));
}

TEST(RunViewerHeadless, CancelOrARefusedFileDrawsNothing) {
  const TempFile text("session_text.3ds", "not a model");
  // An empty path acts as a cancelled choice; the text file is refused because it does not begin
  // with the two bytes of a model.
  for (const std::string& chosen : {std::string(), text.path}) {
    SCOPED_TRACE(chosen);
    auto state = std::make_unique<ViewerState>();
    HeadlessPlatform platform;
    platform.SetChosenPath(chosen);
    // Both ways out return 0, so the difference shows only in the messages: none after a cancel,
    // one after a refused file.
    EXPECT_EQ(RunViewer(platform, *state, nullptr), 0);
    EXPECT_EQ(platform.FramesPut(), 0);
    EXPECT_EQ(platform.Messages(), chosen.empty() ? std::vector<std::string>{}
                                                  : std::vector<std::string>{ModelErrorText});
  }
}

}  // namespace
}  // namespace kalvor
