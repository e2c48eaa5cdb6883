#include "shell/frame_loop.h"

#include <string>

#include "shell/key_commands.h"
#include "shell/model_file.h"
#include "shell/session.h"
#include "shell/startup.h"

namespace kalvor {

intptr_t ViewerWindowProc(Platform& platform, ViewerState& state, const Message& message) {
  switch (message.kind) {
    case MessageKind::KeyDown:
      switch (RunKeyCommand(state, message.param)) {
        case KeyEffect::ClearStrip:
          platform.ClearStrip();
          break;
        case KeyEffect::Quit:
          platform.PostQuit(0);
          break;
        case KeyEffect::None:
          break;
      }
      return 0;
    case MessageKind::Destroyed:
      platform.PostQuit(0);
      return 0;
    default:
      return platform.DefaultWindowProc(message);
  }
}

int RunFrameLoop(Platform& platform, ViewerState& state) {
  for (;;) {
    RenderNextFrame(state);
    platform.PutFrame(state.targets.FrameBuffer);
    platform.DrawLabel(ModeLabel(state.view.mode), ModeNameLength);
    platform.Present();
    platform.Sleep(FramePauseMs);
    if (!platform.MessagePending()) continue;
    const Message message = platform.NextMessage();
    if (message.kind == MessageKind::Quit) return static_cast<int>(message.param);
    ViewerWindowProc(platform, state, message);
  }
}

int RunViewer(Platform& platform, ViewerState& state, const char* modelPath) {
  std::string chosen;
  if (modelPath != nullptr) {
    chosen = modelPath;
  } else if (!platform.ChooseModelFile(chosen)) {
    return 0;  // cancelled: end quietly
  }
  if (LoadModel(state, chosen.c_str()) != ModelFileStatus::Loaded) {
    platform.ShowMessage(ModelErrorText);
    return 0;
  }
  platform.Present();  // repaint what the dialog covered before the scene is built
  RunStartupSequence(state);
  return RunFrameLoop(platform, state);
}

}  // namespace kalvor
