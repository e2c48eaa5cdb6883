// The headless renderer's bench: a header line (threads, span, model and its size), per mode the median
// milliseconds per frame, then the floor of a frame's clears (on the frame's threads) and the start-up, one line
// each on stdout.
#pragma once

#include <cstdint>
#include <vector>

#include "render/render_options.h"
#include "shell/viewer_state.h"

namespace kalvor::render {

// Times every mode of options.benchModes on `state` (left in the last mode); the start-up runs on a scratch
// state from `modelBytes`.
void RunBench(const Options& options, ViewerState& state, const std::vector<uint8_t>& modelBytes);

}  // namespace kalvor::render
