// The path every front end drives, free of platform calls: loading a model into the state and rendering the
// next frame. The desktop viewers, the headless renderer and the tests all go through it.
#pragma once

#include <cstdint>

#include "shell/model_file.h"
#include "shell/viewer_state.h"

namespace kalvor {

// Reads the file at `path`; when it is a model, it becomes state.image (held in state.modelBytes). Anything
// else leaves the state as it was and returns the reason.
ModelFileStatus LoadModel(ViewerState& state, const char* path);

// Renders the frame of the current counter into state.targets, then advances the counter (modulo 256).
void RenderNextFrame(ViewerState& state);

}  // namespace kalvor
