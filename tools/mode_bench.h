// Rendering frames as the viewer does and timing every drawing mode: shared by the headless renderer's
// --bench and the web build's bench entry, so that both print the same lines.
#pragma once

#include <cstdint>
#include <vector>

#include "shell/viewer_state.h"

namespace kalvor {

// `frames` frames from the state's counter on, advancing it as the frame loop does.
void RenderFrames(ViewerState& state, uint32_t frames);

// For each mode: one warm-up turn of 256 frames, then the median of five runs of `frames` frames, printed as
// "MODE MS FPS \"NAME\""; then "floor MS" (the frame start alone) and "startup MS" (the start-up sequence on
// a scratch copy of the loaded model, so that `state` keeps its keys' effects).
void RunModeBench(ViewerState& state, const std::vector<uint8_t>& modes, uint32_t frames);

}  // namespace kalvor
