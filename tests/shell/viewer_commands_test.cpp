// The viewer's commands beyond the drawing keys, on the headless platform: another model by Ctrl+O or a drop,
// the screenshot key, the info line and its frame rate.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "support/test_frame.h"
#include "shell/frame_loop.h"
#include "shell/frame_png.h"
#include "shell/headless_platform.h"
#include "shell/info_line.h"
#include "shell/key_commands.h"
#include "shell/screenshot.h"
#include "shell/session.h"
#include "shell/startup.h"
#include "support/fixture_paths.h"
#include "support/started_state.h"
#include "support/temp_file.h"

namespace kalvor {
namespace {

const std::string Torus = testing::SourcePath("samples/torus.3ds");
const std::string Sphere = testing::SourcePath("samples/sphere.3ds");

using testing::StartedState;

Message Key(uint32_t key, uint32_t modifiers = ModifierNone) { return Message{MessageKind::KeyDown, key, modifiers}; }

bool SameFrame(const ViewerState& a, const ViewerState& b) {
  return std::memcmp(a.targets.FrameBuffer, b.targets.FrameBuffer, sizeof(uint32_t) * FramePixels) == 0;
}

// Changes everything a new model must leave alone, then opens the sphere by each way in.
TEST(OpenAnotherModel, ReplacesTheModelAndKeepsTheViewLightsAndMaps) {
  const Message ways[] = {Message{MessageKind::FileDropped, 0, ModifierNone, Sphere}, Key(KeyO, ModifierControl)};
  for (const Message& way : ways) {
    SCOPED_TRACE(way.kind == MessageKind::FileDropped ? "drop" : "Ctrl+O");
    auto state = StartedState(Torus);
    HeadlessPlatform platform;
    platform.SetChosenPath(Sphere);
    state->fixedSeed = true;
    for (uint32_t key : {KeySpace, KeyF1, KeyF3, KeyF5, KeyF6, KeyF7, KeyTab, KeyF2}) {
      ViewerWindowProc(platform, *state, Key(key));
    }
    const std::vector<uint32_t> keys = {KeySpace, KeyF1, KeyF3, KeyF5, KeyF6, KeyF7, KeyTab};
    ViewerWindowProc(platform, *state, way);
    EXPECT_TRUE(platform.Messages().empty());
    EXPECT_EQ(state->modelPath, Sphere);
    EXPECT_EQ(state->view.object, ShownObject::LoadedModel);
    RenderNextFrame(*state);

    // The same keys pressed on a viewer started with the sphere: the same frame.
    auto fresh = StartedState(Sphere);
    fresh->fixedSeed = true;
    for (uint32_t key : keys) ViewerWindowProc(platform, *fresh, Key(key));
    fresh->frameCounter = state->frameCounter - 1;
    RenderNextFrame(*fresh);
    EXPECT_TRUE(SameFrame(*state, *fresh));
  }
}

TEST(OpenAnotherModel, ABadFileShowsTheMessageAndKeepsTheModel) {
  auto state = StartedState(Torus);
  HeadlessPlatform platform;
  const uint16_t vertices = state->mesh.VertexCount;
  ViewerWindowProc(platform, *state, Message{MessageKind::FileDropped, 0, ModifierNone, "/no/such/model.3ds"});
  platform.SetChosenPath(testing::SourcePath("CMakeLists.txt"));
  ViewerWindowProc(platform, *state, Key(KeyO, ModifierControl));
  EXPECT_EQ(platform.Messages(), (std::vector<std::string>{ModelErrorText, ModelErrorText}));
  EXPECT_EQ(state->modelPath, Torus);
  EXPECT_EQ(state->mesh.VertexCount, vertices);
  // A cancelled chooser and a plain O change nothing either.
  platform.SetChosenPath("");
  ViewerWindowProc(platform, *state, Key(KeyO, ModifierControl));
  ViewerWindowProc(platform, *state, Key(KeyO));
  EXPECT_EQ(platform.Messages().size(), 2u);
  EXPECT_EQ(state->modelPath, Torus);
}

// Runs in a scratch directory: the screenshot lands in the current one.
class ScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch_.path.empty());
    dir_ = scratch_.path;
    ASSERT_NE(getcwd(previous_, sizeof previous_), nullptr);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(chdir(previous_), 0); }
  testing::ScratchDir scratch_;
  std::string dir_;
  char previous_[4096];
};

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(ScreenshotTest, F12WritesTheShownFrameUnderAFreshName) {
  auto state = StartedState(Torus);
  HeadlessPlatform platform;
  RenderNextFrame(*state);
  RenderNextFrame(*state);
  std::vector<uint8_t> expected;
  std::string error;
  ASSERT_TRUE(EncodeFramePng(state->targets.FrameBuffer, state->targets.Size(), expected, error)) << error;
  ViewerWindowProc(platform, *state, Key(KeyF12));
  ASSERT_EQ(state->notice.rfind("saved kalvor-", 0), 0u) << state->notice;
  const std::string first = state->notice.substr(6);
  EXPECT_EQ(ReadBytes(first), expected);
  // A second shot in the same second takes the next numbered name; the first stays.
  ViewerWindowProc(platform, *state, Key(KeyF12));
  const std::string second = state->notice.substr(6);
  EXPECT_NE(second, first);
  EXPECT_EQ(ReadBytes(first), expected);
  EXPECT_EQ(ReadBytes(second), expected);
  EXPECT_EQ(state->view.mode, StartedState(Torus)->view.mode);
}

TEST_F(ScreenshotTest, AFailedWriteIsToldAndTheViewerGoesOn) {
  // Every name of this second taken by a directory is beyond reach; a read-only directory is simpler.
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
  ASSERT_EQ(chmod(dir_.c_str(), 0500), 0);
  auto state = StartedState(Torus);
  HeadlessPlatform platform;
  RenderNextFrame(*state);
  ViewerWindowProc(platform, *state, Key(KeyF12));
  EXPECT_EQ(state->notice, "screenshot failed: Permission denied");  // short: the file name goes to stderr
  ASSERT_EQ(chmod(dir_.c_str(), 0700), 0);
}

TEST(ScreenshotName, DateTimeAndANumberForLaterTries) {
  std::tm t{};
  t.tm_year = 2024 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 7;
  t.tm_min = 8;
  t.tm_sec = 9;
  t.tm_isdst = -1;
  const std::time_t when = std::mktime(&t);
  EXPECT_EQ(ScreenshotName(when, 0), "kalvor-20240305-070809.png");
  EXPECT_EQ(ScreenshotName(when, 2), "kalvor-20240305-070809-2.png");
}

TEST(InfoLine, TellsWhatIsShownAndHow) {
  auto state = StartedState(Torus);
  HeadlessPlatform platform;
  EXPECT_FALSE(state->info);
  ViewerWindowProc(platform, *state, Key(KeyI));
  EXPECT_TRUE(state->info);
  const std::string start = InfoLineText(*state, 59.84);
  EXPECT_EQ(start.rfind("59.8 fps  torus.3ds  ", 0), 0u) << start;
  EXPECT_NE(start.find("zoom 1.00  planar  stripes  noise bumps  trail off  1 thread"), std::string::npos) << start;
  state->renderer.SetThreads(3);
  EXPECT_NE(InfoLineText(*state, 0.0).find("trail off  3 threads"), std::string::npos);
  for (uint32_t key : {KeyF1, KeyF3, KeyF5, KeyF6, KeyF7, KeyF2}) ViewerWindowProc(platform, *state, Key(key));
  const std::string changed = InfoLineText(*state, 0.0);
  EXPECT_NE(changed.find("heart  76 vertices, 108 faces  zoom 1.20  spherical  line art  texture bumps  trail on"),
            std::string::npos)
      << changed;
  ViewerWindowProc(platform, *state, Key(KeyI));
  EXPECT_FALSE(state->info);
}

TEST(InfoLine, ACutModelShowsWhatWasKeptOfIt) {
  auto state = StartedState(testing::GeneratedModel("large.3ds"));
  const std::string line = InfoLineText(*state, 0.0);
  EXPECT_NE(line.find("large.3ds  8333 of 9532 vertices, 7359 of 19020 faces"), std::string::npos) << line;
}

TEST(FrameRate, FramesOverTheLastWholeSecond) {
  FrameRate rate;
  rate.FramePresented(1000.0);  // the first frame starts the count
  for (int i = 1; i <= 30; ++i) rate.FramePresented(1000.0 + i * 40.0);  // 25 frames a second
  EXPECT_DOUBLE_EQ(rate.PerSecond(), 25.0);
  rate.Restart();
  rate.FramePresented(90000.0);
  EXPECT_DOUBLE_EQ(rate.PerSecond(), 25.0);  // kept until the next whole second
}

}  // namespace
}  // namespace kalvor
