// The frame loop, the window procedure and the model loading, run against a scripted platform that logs the
// order of calls (the runs that only need queued messages are in session_test.cpp, on the headless platform).
#include "support/test_frame.h"
#include "shell/frame_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shell/key_commands.h"
#include "shell/model_file.h"
#include "shell/session.h"
#include "shell/startup.h"
#include "support/fixture_paths.h"
#include "support/temp_file.h"

namespace kalvor {
namespace {

using testing::TempFile;

constexpr int RunawayFrames = 600;  // a loop that has not ended by then is broken
// Differs from the codes 0 and 3 that the tests expect, so a runaway loop also fails a check on
// the returned value.
constexpr uint32_t RunawayExitCode = 99;
// ModeNames is one run of fixed-width names, so the name is cut out by offset and length: mode 2
// starts at character 2 * ModeNameLength.
std::string ModeName(int mode) { return std::string(ModeNames + mode * ModeNameLength, ModeNameLength); }

Message Key(uint32_t virtualKey) { return Message{MessageKind::KeyDown, virtualKey}; }
const Message Destroyed{MessageKind::Destroyed, 0};

// Records every call in order. Messages come from `queue`; `arrivals[n]` joins the queue just before the n-th
// look at it (counting from 0), as input that comes in while frames are drawn.
class ScriptedPlatform final : public Platform {
 public:
  // Filled by a test before the run, then by arrivals and by PostQuit, which append at the back;
  // NextMessage takes from the front.
  std::deque<Message> queue;
  std::map<int, std::vector<Message>> arrivals;
  bool chooserAccepts = true;
  std::string chooserPath;

  std::vector<std::string> log;
  std::vector<std::string> labels;            // one per frame
  std::vector<std::vector<uint32_t>> frames;  // copies, when keepFrames is set
  bool keepFrames = false;
  // The caller's pointer, kept without copying the pixels. Tests compare it with the state's own
  // frame buffer to see that this buffer itself was handed over.
  const uint32_t* lastFrame = nullptr;
  FrameSize lastFrameSize;
  int chooserCalls = 0;
  std::vector<std::string> messages;

  // Arrivals join before the answer is given, so arrivals[1] is already visible to the second
  // look. The look number advances whether or not anything came, which ties a script entry to a
  // count of looks and not to time.
  bool MessagePending() override {
    const auto arriving = arrivals.find(looks_);
    if (arriving != arrivals.end()) queue.insert(queue.end(), arriving->second.begin(), arriving->second.end());
    ++looks_;
    // There is one label per frame, so the label count stands for the frame count. From the 600th
    // frame on, each look adds a quit behind whatever is waiting, and a loop that takes messages
    // gets to one of them.
    if (labels.size() >= RunawayFrames) queue.push_back(Message{MessageKind::Quit, RunawayExitCode});
    log.push_back("pending");
    return !queue.empty();
  }
  Message NextMessage() override {
    // EXPECT records the failure and carries on, so the next line has to return before front() is
    // called on an empty deque, which is undefined. The quit it returns gives the loop a reason to
    // stop.
    EXPECT_FALSE(queue.empty()) << "NextMessage without a pending message";
    if (queue.empty()) return Message{MessageKind::Quit, RunawayExitCode};
    // Taken by value, because pop_front destroys the element that front() refers to.
    const Message message = queue.front();
    queue.pop_front();
    log.push_back("next");
    return message;
  }
  // The quit waits its turn behind messages already queued and reaches the loop through
  // NextMessage, which is why one more frame is drawn after Escape.
  void PostQuit(uint32_t exitCode) override {
    log.push_back("quit " + std::to_string(exitCode));
    queue.push_back(Message{MessageKind::Quit, exitCode});
  }
  void DefaultWindowProc(const Message&) override { log.push_back("default"); }
  void PutFrame(const uint32_t* frameBuffer, FrameSize size) override {
    log.push_back("frame");
    lastFrame = frameBuffer;
    lastFrameSize = size;
    // The renderer draws into the same buffer again for the next frame, so earlier frames can be
    // compared later only from a copy of their cells.
    if (keepFrames) frames.emplace_back(frameBuffer, frameBuffer + size.Cells());
  }
  void DrawLabel(const char* text, size_t length) override {
    log.push_back("label");
    labels.emplace_back(text, length);
  }
  void ClearStrip() override { log.push_back("clear strip"); }
  void Present() override { log.push_back("present"); }
  void Sleep(unsigned milliseconds) override { log.push_back("sleep " + std::to_string(milliseconds)); }
  // On a refusal the path is left as the caller passed it.
  bool ChooseModelFile(std::string& path) override {
    ++chooserCalls;
    log.push_back("choose");
    if (chooserAccepts) path = chooserPath;
    return chooserAccepts;
  }
  void ShowMessage(const char* text) override {
    log.push_back("message");
    messages.emplace_back(text);
  }

  // Counts entries equal to the whole text, so "sleep 2" does not match "sleep 20". Each
  // comparison adds 0 or 1.
  int CountOf(const std::string& entry) const {
    int count = 0;
    for (const std::string& e : log) count += e == entry;
    return count;
  }

 private:
  // Number of looks made so far, and so the index of the next one in arrivals.
  int looks_ = 0;
};

std::unique_ptr<ViewerState> NewState() { return std::make_unique<ViewerState>(); }

TEST(FrameLoop, EachPassRendersPresentsLabelsPausesThenTakesOneMessage) {
  auto state = NewState();
  ScriptedPlatform platform;
  // Look 0 finds nothing after frame one; look 1, after frame two, finds the destruction. The quit
  // it leads to is taken after frame three.
  platform.arrivals[1] = {Destroyed};
  const std::vector<std::string> pass = {"frame", "label", "present", "sleep 2", "pending"};

  EXPECT_EQ(RunFrameLoop(platform, *state), 0);

  std::vector<std::string> expected;
  expected.insert(expected.end(), pass.begin(), pass.end());  // nothing waiting
  expected.insert(expected.end(), pass.begin(), pass.end());
  expected.insert(expected.end(), {"next", "quit 0"});          // the window is gone: quit posted
  expected.insert(expected.end(), pass.begin(), pass.end());  // one more frame before the quit is taken
  expected.push_back("next");
  EXPECT_EQ(platform.log, expected);
  EXPECT_EQ(platform.lastFrame, state->targets.FrameBuffer);
  // One advance for each of the three passes, the one after the window was destroyed included.
  EXPECT_EQ(state->frameCounter, 3u);
}

TEST(FrameLoop, QueuedMessagesAreTakenOnePerFrameOthersIncluded) {
  auto state = NewState();
  ScriptedPlatform platform;
  // A Space press with the text event it makes (a message the viewer leaves alone), a held Space
  // (auto-repeat), then Escape, all waiting before frame one.
  platform.queue = {Key(KeySpace), Message{MessageKind::Other, ' '}, Key(KeySpace), Key(KeySpace), Key(KeyEscape)};

  EXPECT_EQ(RunFrameLoop(platform, *state), 0);

  // Mode 11 at start; each message waits for the next frame, the quit posted by Escape one frame more.
  const std::vector<std::string> expected = {ModeName(11), ModeName(12), ModeName(12), ModeName(13),
                                             ModeName(0),  ModeName(0)};
  EXPECT_EQ(platform.labels, expected);
  // One for each of the three Space messages; the text event between them clears nothing.
  EXPECT_EQ(platform.CountOf("clear strip"), 3);
  // Three steps from mode 11 go through 12 and 13 and wrap to 0.
  EXPECT_EQ(state->view.mode, RenderMode::Points);
  EXPECT_EQ(state->frameCounter, 6u);
}

TEST(FrameLoop, StripIsClearedBetweenTwoFramesAndRelabelledByTheNext) {
  auto state = NewState();
  ScriptedPlatform platform;
  platform.queue = {Key(KeySpace), Key(KeyEscape)};

  RunFrameLoop(platform, *state);

  const auto clear = std::find(platform.log.begin(), platform.log.end(), "clear strip");
  // ASSERT, because the iterator is dereferenced around its position below.
  ASSERT_NE(clear, platform.log.end());
  EXPECT_EQ(*(clear - 1), "next");   // inside the dispatch after the first frame
  EXPECT_EQ(*(clear + 1), "frame");  // then the next frame and its label
  EXPECT_EQ(*(clear + 2), "label");
  // at() throws if the second frame was never labelled, where [] would read past the end.
  EXPECT_EQ(platform.labels.at(1), ModeName(12));
}

TEST(FrameLoop, IdleFramesFollowEachOtherUntilInputArrives) {
  auto state = NewState();
  ScriptedPlatform platform;
  // Looks 0 to 3 come back empty after frames one to four. Escape is taken after frame five and
  // the quit after frame six.
  platform.arrivals[4] = {Key(KeyEscape)};

  EXPECT_EQ(RunFrameLoop(platform, *state), 0);
  EXPECT_EQ(platform.labels.size(), 6u);  // four idle frames, the frame before Escape, the last one
  EXPECT_EQ(platform.CountOf("sleep 2"), 6);
  EXPECT_EQ(platform.CountOf("next"), 2);
}

TEST(FrameLoop, CounterWrapsAfter256Frames) {
  auto state = NewState();
  state->frameCounter = 250;
  ScriptedPlatform platform;
  // Nine idle frames for looks 0 to 8, a tenth before Escape and an eleventh before the quit.
  platform.arrivals[9] = {Key(KeyEscape)};

  RunFrameLoop(platform, *state);
  EXPECT_EQ(platform.labels.size(), 11u);
  // 250 + 11 = 261, which leaves 5 after the wrap.
  EXPECT_EQ(state->frameCounter, (250u + 11u) % 256u);
}

TEST(FrameLoop, ReturnsTheCodeOfTheQuitMessage) {
  auto state = NewState();
  ScriptedPlatform platform;
  platform.queue = {Message{MessageKind::Quit, 3}};
  EXPECT_EQ(RunFrameLoop(platform, *state), 3);
  // The quit is waiting before the loop starts, yet one frame is drawn first, since the queue is
  // looked at after the frame.
  EXPECT_EQ(platform.labels.size(), 1u);
}

TEST(FrameLoop, FrameOnScreenIsTheOneRenderedFromTheCounterBeforeItAdvances) {
  const std::string model = testing::GeneratedModel("many_objects.3ds");
  auto state = NewState();
  ScriptedPlatform platform;
  platform.keepFrames = true;
  // Looks 0 and 1 are empty, Escape follows the third frame and the quit the fourth, which gives
  // counters 0 to 3.
  platform.arrivals[2] = {Key(KeyEscape)};
  ASSERT_EQ(RunViewer(platform, *state, model.c_str()), 0);
  ASSERT_EQ(platform.frames.size(), 4u);

  // A second state goes through the same load and start-up, then renders with explicit counters.
  // The byte comparison holds only if start-up gives two fresh states the same scene.
  auto reference = NewState();
  ASSERT_EQ(LoadModel(*reference, model.c_str()), ModelFileStatus::Loaded);
  RunStartupSequence(*reference);
  for (uint32_t counter = 0; counter < platform.frames.size(); ++counter) {
    // Frame n must match counter n. Had the loop advanced the counter before rendering, frame 0
    // would show the picture for counter 1.
    reference->renderer.Render(reference->view, counter, reference->mesh, reference->maps, reference->targets, reference->raster);
    EXPECT_EQ(0, std::memcmp(platform.frames[counter].data(), reference->targets.FrameBuffer,
                             sizeof(uint32_t) * FramePixels))
        << "frame " << counter;
  }
  // Without a visible change between counters, the comparison above would pass whatever counter
  // the loop used.
  EXPECT_NE(platform.frames[0], platform.frames[1]) << "the object should turn from one frame to the next";
}

// The window procedure, one message at a time.
struct ProcCase {
  const char* name;
  Message message;
  // The complete log expected, so an entry too many fails as well as a missing one.
  std::vector<std::string> log;
  RenderMode modeAfter;
};

TEST(ViewerWindowProc, HandlesKeysAndDestructionAndPassesTheRestOn) {
  const std::vector<ProcCase> cases = {
      {"Space", Key(KeySpace), {"clear strip"}, RenderMode::TexturedLine},
      {"Escape", Key(KeyEscape), {"quit 0"}, RenderMode::EnvironmentMappedLine},
      {"Up arrow", Key(0x26), {}, RenderMode::EnvironmentMappedLine},
      {"unmapped key", Key(0), {}, RenderMode::EnvironmentMappedLine},
      {"F1", Key(KeyF1), {}, RenderMode::EnvironmentMappedLine},
      {"window destroyed", Destroyed, {"quit 0"}, RenderMode::EnvironmentMappedLine},
      {"other", Message{MessageKind::Other, 0x200}, {"default"}, RenderMode::EnvironmentMappedLine},
  };
  for (const ProcCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto state = NewState();
    ScriptedPlatform platform;
    ViewerWindowProc(platform, *state, c.message);
    // A key without a command gives an empty log, not "default": key messages are consumed here,
    // and of these cases only the Other message goes on to the default procedure.
    EXPECT_EQ(platform.log, c.log);
    EXPECT_EQ(state->view.mode, c.modeAfter);
    // Handling a message neither draws nor advances the counter; that is left to the loop.
    EXPECT_EQ(state->frameCounter, 0u);
  }
}

TEST(ViewerWindowProc, KeysWithoutACommandLeaveTheViewAlone) {
  auto state = NewState();
  ScriptedPlatform platform;
  const ViewState before = state->view;
  // All six keys go to one state, and the view is compared once at the end.
  for (uint32_t key : {0x00u, 0x0Du, 0x25u, 0x26u, 0x41u, 0x77u}) {
    ViewerWindowProc(platform, *state, Key(key));
  }
  EXPECT_EQ(std::memcmp(&before, &state->view, sizeof before), 0);
  EXPECT_TRUE(platform.log.empty());
}

// Model loading before the loop.
TEST(RunViewer, CancelledChoiceEndsQuietly) {
  auto state = NewState();
  ScriptedPlatform platform;
  platform.chooserAccepts = false;
  EXPECT_EQ(RunViewer(platform, *state, nullptr), 0);
  // The exact log shows that a cancelled choice brings no message, no repaint and no frame.
  EXPECT_EQ(platform.log, std::vector<std::string>{"choose"});
}

TEST(RunViewer, FileThatIsNotAModelShowsTheOneMessageAndEnds) {
  const std::string dir = ::testing::TempDir();
  const TempFile empty("frame_loop_empty.3ds", ""), oneByte("frame_loop_one.3ds", "M");
  // The length is given because the literal holds zero bytes, at the first of which a plain C
  // string would end. The second byte, 3D in place of 4D, makes it a different chunk.
  const TempFile otherChunk("frame_loop_other.3ds", std::string("\x4D\x3D\x10\x00\x00\x00", 6));
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"missing file", dir + "frame_loop_no_such_file.3ds"},
      {"directory", dir},
      {"empty file", empty.path},
      {"one byte", oneByte.path},
      {"other first chunk", otherChunk.path},
  };
  for (const auto& [name, path] : cases) {
    for (bool fromChooser : {true, false}) {
      SCOPED_TRACE(std::string(name) + (fromChooser ? " (chosen)" : " (argument)"));
      auto state = NewState();
      ScriptedPlatform platform;
      // Set in both rounds, but a path given as argument must win without the chooser being
      // opened; the call count below checks that.
      platform.chooserPath = path;
      // A refused file still ends with exit code 0; the message is the only sign of it.
      EXPECT_EQ(RunViewer(platform, *state, fromChooser ? nullptr : path.c_str()), 0);
      EXPECT_EQ(platform.messages, std::vector<std::string>{"Not an 3ds file or read error."});
      EXPECT_EQ(platform.chooserCalls, fromChooser ? 1 : 0);
      EXPECT_EQ(platform.CountOf("frame"), 0);
    }
  }
}

TEST(RunViewer, AcceptedFileBecomesTheModelImageAndTheWindowIsRepaintedFirst) {
  // Only the first chunk id is checked here; what follows is the mesh reader's to judge.
  const std::string bytes("\x4D\x4D\x06\x00\x00\x00\x01\x02", 8);
  const TempFile file("frame_loop_minimal.3ds", bytes);
  const std::string& path = file.path;
  for (bool fromChooser : {true, false}) {
    SCOPED_TRACE(fromChooser ? "chosen" : "argument");
    auto state = NewState();
    ScriptedPlatform platform;
    platform.chooserPath = path;
    platform.queue = {Key(KeyEscape)};
    EXPECT_EQ(RunViewer(platform, *state, fromChooser ? nullptr : path.c_str()), 0);

    EXPECT_TRUE(platform.messages.empty());
    // All eight bytes are kept, including the two that lie beyond the chunk length of 6 in the
    // header.
    EXPECT_EQ(std::string(state->image.bytes.begin(), state->image.bytes.end()), bytes);
    EXPECT_EQ(state->view.scale, 337.0f);
    const auto present = std::find(platform.log.begin(), platform.log.end(), "present");
    const auto frame = std::find(platform.log.begin(), platform.log.end(), "frame");
    // Both iterators point into the same log. A missing "present" gives end(), which is not less
    // than any position, so the check fails then too.
    EXPECT_LT(present, frame) << "the client area is repainted before the first frame";
    // Escape was queued before the run: it is taken after the first frame, the quit after the
    // second.
    EXPECT_EQ(platform.labels.size(), 2u);
  }
}


}  // namespace
}  // namespace kalvor
