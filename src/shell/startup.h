// The start-up sequence from a loaded model image to the first frame.
#pragma once

#include "shell/viewer_state.h"

namespace kalvor {

// Sets the scale, reads and fits the model, builds normals, lights, maps and texture coordinates.
// state.image must describe the loaded file.
void RunStartupSequence(ViewerState& state);

}  // namespace kalvor
