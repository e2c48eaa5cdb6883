// The viewer above the platform layer: model loading, the frame loop and the window procedure.
// The same code runs in both desktop programs and under the tests' scripted platform.
#pragma once

#include <cstdint>

#include "shell/platform.h"
#include "shell/viewer_state.h"

namespace kalvor {

// Key-down messages run one key command each (F12 writes the frame as a screenshot, Ctrl+O asks for another
// model); a dropped file replaces the model; the window's destruction posts the quit; everything else goes to
// the platform's default procedure.
void ViewerWindowProc(Platform& platform, ViewerState& state, const Message& message);

// Presses Space through the window procedure until `mode` is shown (none when it already is), as a user
// would to reach it.
void PressSpaceUntil(Platform& platform, ViewerState& state, RenderMode mode);

// One pass per frame: render, advance the counter, present with the mode name, pause, then take at most one
// message. Returns the exit code of the quit message that ends it.
int RunFrameLoop(Platform& platform, ViewerState& state);

// The whole run after the window exists: the model from `modelPath` (or the file chooser when it is null),
// the start-up sequence, mode `startMode` when it is not negative, and the frame loop. Returns the exit code:
// 0 also after a cancel or a bad file, whose cause goes to stderr.
int RunViewer(Platform& platform, ViewerState& state, const char* modelPath, int startMode = -1);

// The load warning of the shown model's last read on stderr, when it has one.
void ReportLoadWarning(const ViewerState& state);

}  // namespace kalvor
