// The turntable: one whole turn of the model (the 256 frames after which the rotation repeats), or every
// (256 / N)-th frame of it, as a looping animated WebP and/or as numbered PNG files.
#pragma once

#include <cstdint>
#include <vector>

#include "render/render_options.h"
#include "shell/viewer_state.h"

namespace kalvor::render {

// The start of each of `frames` frames in a turn of `totalMs` milliseconds, and the turn's end last:
// frames + 1 whole milliseconds, frame i starting at i x totalMs / frames rounded to nearest (halves up), so
// the delays add up to exactly totalMs.
std::vector<uint32_t> TurntableTimestamps(uint32_t frames, uint32_t totalMs);

// Renders the turn from frame 0 with the state as --mode and --keys left it, and writes options.turntable and
// options.framesOut; each failure is complained about. False when any failed (no partial file is left).
bool WriteTurntable(const Options& options, ViewerState& state);

}  // namespace kalvor::render
