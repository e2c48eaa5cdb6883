/*
 * Runs the viewer against an abstract platform: window, input and drawing calls go through the
 * Platform passed in. RunViewer loads the first model, runs the start-up sequence and hands over
 * to RunFrameLoop, which draws and presents a frame and then passes at most one message to
 * ViewerWindowProc. The procedure changes the shared ViewerState, and the next pass draws from it.
 * Failures and load warnings go to stderr under state.programName.
 */
#include "shell/frame_loop.h"

#include <cstdio>
#include <string>

#include "shell/frame_size.h"
#include "shell/info_line.h"
#include "shell/key_commands.h"
#include "shell/load_warning.h"
#include "shell/model_file.h"
#include "shell/screenshot.h"
#include "shell/session.h"
#include "shell/startup.h"

namespace kalvor {

namespace {

// A model chosen or dropped while another is shown: the new one replaces it, or the message says it cannot.
void OpenAnotherModel(Platform& platform, ViewerState& state, const std::string& path) {
  std::string cause;
  if (SwitchModel(state, path.c_str(), &cause) != ModelFileStatus::Loaded) {
    std::fprintf(stderr, "%s: '%s': %s\n", state.programName, path.c_str(), cause.c_str());
    platform.ShowMessage(ModelErrorText);
    return;
  }
  // Reached only after a successful switch, so a failed one reports its cause and no load warning.
  ReportLoadWarning(state);
}

void TakeScreenshot(ViewerState& state) {
  std::string path, error;
  // Both outcomes leave a notice in the state, which RunFrameLoop draws only while the info line
  // is on; stderr gets the message either way.
  if (SaveScreenshot(state.targets.FrameBuffer, state.targets.Size(), path, error)) {
    state.notice = "saved " + path;
    std::fprintf(stderr, "%s: %s\n", state.programName, state.notice.c_str());
  } else {
    // The info line has room for the cause; the file's name goes to stderr with it.
    state.notice = "screenshot failed: " + error;
    std::fprintf(stderr, "%s: cannot save '%s': %s\n", state.programName, path.c_str(), error.c_str());
  }
}

// A window of a new size: the frame takes the client area below the strip, or none while that is too small.
void FollowClientSize(ViewerState& state, int clientWidth, int clientHeight) {
  FrameSize frame;
  // While the area is too small the targets keep their last size and only this flag changes.
  // RunFrameLoop then skips rendering but still draws the strip and takes messages, so a later
  // resize can bring the frame back.
  state.frameHidden = !FrameForClient(clientWidth, clientHeight, frame);
  if (!state.frameHidden) ResizeFrame(state, frame.width, frame.height);
}

}  // namespace

void ReportLoadWarning(const ViewerState& state) {
  const std::string warning = LoadWarning(state.modelPath, state.meshReport, state.mesh);
  if (!warning.empty()) std::fprintf(stderr, "%s: warning: %s\n", state.programName, warning.c_str());
}

void ViewerWindowProc(Platform& platform, ViewerState& state, const Message& message) {
  switch (message.kind) {
    case MessageKind::KeyDown:
      // The state change is already done when RunKeyCommand returns; the effect names only the
      // work left for the platform or the frame buffer.
      switch (RunKeyCommand(state, message.param, message.modifiers)) {
        case KeyEffect::ClearStrip:
          platform.ClearStrip();
          break;
        case KeyEffect::Quit:
          platform.PostQuit(0);
          break;
        case KeyEffect::Screenshot:
          TakeScreenshot(state);
          break;
        case KeyEffect::OpenModel: {
          std::string path;
          if (platform.ChooseModelFile(path)) OpenAnotherModel(platform, state, path);
          break;
        }
        case KeyEffect::ToggleFullScreen:
          platform.ToggleFullScreen();
          break;
        case KeyEffect::None:
          break;
      }
      return;
    case MessageKind::Resized:
      FollowClientSize(state, message.width, message.height);
      return;
    case MessageKind::FileDropped:
      OpenAnotherModel(platform, state, message.text);
      return;
    case MessageKind::Destroyed:
      platform.PostQuit(0);
      return;
    default:
      platform.DefaultWindowProc(message);
      return;
  }
}

// Each turn is a whole Space key-down, strip clearing included, that moves view.mode on by
// NextMode. The loop ends only when that order arrives at `mode`, so `mode` must be one that
// NextMode reaches. No frame is drawn between the presses.
void PressSpaceUntil(Platform& platform, ViewerState& state, RenderMode mode) {
  while (state.view.mode != mode) ViewerWindowProc(platform, state, Message{MessageKind::KeyDown, KeySpace});
}

int RunFrameLoop(Platform& platform, ViewerState& state) {
  FrameRate rate;
  // Whether the previous pass drew the info line. After it is switched off, one more DrawInfo with
  // an empty text replaces the old one, and later passes send nothing.
  bool infoShown = false;
  for (;;) {
    if (!state.frameHidden) {
      RenderNextFrame(state);
      platform.PutFrame(state.targets.FrameBuffer, state.targets.Size());
    }
    platform.DrawLabel(ModeLabel(state.view.mode), ModeNameLength);
    if (state.info || infoShown) platform.DrawInfo(state.info ? InfoLineText(state, rate.PerSecond()) : "");
    infoShown = state.info;
    platform.Present();
    rate.FramePresented(platform.ClockMs());
    platform.Sleep(FramePauseMs);
    // Three waiting key presses take three passes, so the loop presents once between one message
    // and the next.
    if (!platform.MessagePending()) continue;
    const Message message = platform.NextMessage();
    // Quit ends the loop here and is not handed to ViewerWindowProc, which only posts it.
    if (message.kind == MessageKind::Quit) return static_cast<int>(message.param);
    ViewerWindowProc(platform, state, message);
  }
}

int RunViewer(Platform& platform, ViewerState& state, const char* modelPath, int startMode) {
  std::string chosen;
  if (modelPath != nullptr) {
    chosen = modelPath;
  } else if (!platform.ChooseModelFile(chosen)) {
    return 0;  // cancelled: end quietly
  }
  std::string cause;
  if (LoadModel(state, chosen.c_str(), &cause) != ModelFileStatus::Loaded) {
    std::fprintf(stderr, "%s: '%s': %s\n", state.programName, chosen.c_str(), cause.c_str());
    platform.ShowMessage(ModelErrorText);
    return 0;
  }
  platform.Present();  // repaint what the dialog covered before the scene is built
  RunStartupSequence(state);
  ReportLoadWarning(state);
  // The start mode is reached by key presses once the start-up sequence has run; a negative value
  // keeps the mode that is set by then.
  if (startMode >= 0) PressSpaceUntil(platform, state, ModeAt(startMode));
  return RunFrameLoop(platform, state);
}

}  // namespace kalvor
