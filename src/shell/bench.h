// The bench: a header line (threads, span, shown object and its size), per mode the median milliseconds per
// frame, then the floor (the frame's clears alone, on the frame's threads: what no mode can go below) and the
// start-up (the median of at least five whole start-ups from the model file, more for a small model), one line
// each on stdout. The headless renderer and the WebAssembly module both print it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pipeline/render_modes.h"
#include "shell/viewer_state.h"

namespace kalvor {

// The start-up is timed at least five times and at most this often.
constexpr size_t StartupRunsAtMost = 51;

struct BenchSettings {
  std::vector<RenderMode> modes;  // timed in this order
  uint32_t frames = 256;          // frames per timed run
  int span = 4;                   // the float-depth span's width, for the header
};

// Times every mode of `settings` on `state` (left in the last mode); the start-up (the model file read again
// from state.modelPath, then the start-up sequence) runs on a scratch state.
void RunBench(const BenchSettings& settings, ViewerState& state);

}  // namespace kalvor
