// The key commands: each changes the view state and regenerates what the change invalidates.
#pragma once

#include <cstdint>

#include "shell/platform.h"
#include "shell/viewer_state.h"

namespace kalvor {

enum VirtualKey : uint32_t {
  KeyTab = 0x09,
  KeyEscape = 0x1B,
  KeySpace = 0x20,
  KeyHome = 0x24,
  KeyI = 0x49,
  KeyO = 0x4F,
  KeyAdd = 0x6B,
  KeySubtract = 0x6D,
  KeyF1 = 0x70,
  KeyF2 = 0x71,
  KeyF3 = 0x72,
  KeyF4 = 0x73,
  KeyF5 = 0x74,
  KeyF6 = 0x75,
  KeyF7 = 0x76,
  KeyF11 = 0x7A,
  KeyF12 = 0x7B,
};

// What the window procedure must do besides the state change: clear the strip, quit, write the current
// frame as a screenshot (F12), ask for another model (Ctrl+O), or toggle full screen (F11).
enum class KeyEffect { None, ClearStrip, Quit, Screenshot, OpenModel, ToggleFullScreen };

// `modifiers`: the KeyModifier bits held with the key.
KeyEffect RunKeyCommand(ViewerState& state, uint32_t virtualKey, uint32_t modifiers = 0);

}  // namespace kalvor
