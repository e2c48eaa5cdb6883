// What the headless renderer writes: the frame as PNG or raw cells, the depth buffer, the maps and the mesh
// as text; and its one-line complaints on stderr.
#pragma once

#include <string>

#include "render/render_options.h"
#include "shell/viewer_state.h"

namespace kalvor::render {

// "kalvor_render: " and the formatted message on one line of stderr.
void Complain(const char* format, ...);

// Writes every output `options` asks for; each failure is complained about. False when any failed.
bool WriteOutputs(const Options& options, const ViewerState& state);

}  // namespace kalvor::render
