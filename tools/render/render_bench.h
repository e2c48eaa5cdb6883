// The headless renderer's bench: a header line (threads, span, model and its size), per mode the median
// milliseconds per frame, then the floor of a frame's clears (on the frame's threads) and the start-up, one line
// each on stdout.
#pragma once

#include <cstdint>
#include <vector>

#include "render/render_options.h"
#include "shell/viewer_state.h"

namespace kalvor::render {

// Times every mode of options.benchModes on `state` (left in the last mode); the start-up (the model file read
// again from state.modelPath, then the start-up sequence) runs on a scratch state.
void RunBench(const Options& options, ViewerState& state);

}  // namespace kalvor::render
