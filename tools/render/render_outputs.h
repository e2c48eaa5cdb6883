// What the headless renderer writes: the frame as PNG or raw cells, the depth buffer, the maps and the mesh
// as text; and its one-line complaints on stderr.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/frame_png.h"

#include "render/render_options.h"
#include "shell/viewer_state.h"

namespace kalvor::render {

// "kalvor_render: " and the formatted message on one line of stderr.
void Complain(const char* format, ...);

using Bytes = std::vector<uint8_t>;

// Writes `bytes` to `path` through a temporary renamed over it; a failure is complained about.
bool WriteFileSafely(const std::string& path, const Bytes& bytes);

// The PNG of a frame into `out` (RGBA with `alpha`); a failure is complained about.
bool EncodePng(const uint32_t* frame, FrameSize size, Bytes& out, const DepthAlpha* alpha);

// Writes every output `options` asks for; each failure is complained about. False when any failed.
bool WriteOutputs(const Options& options, const ViewerState& state);

}  // namespace kalvor::render
