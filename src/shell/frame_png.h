// The frame buffer as a PNG file image: the frame's width x height pixels, 8-bit RGB, top row first. The headless renderer's
// --out and the viewer's screenshot key write the same bytes for the same frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "raster/raster_types.h"

namespace kalvor {

// Replaces `out` by the PNG of `frame` (a frame of `size`, rows `size.stride` cells apart, blue in the low
// byte). False, with the encoder's reason in `error`, when encoding fails.
bool EncodeFramePng(const uint32_t* frame, FrameSize size, std::vector<uint8_t>& out, std::string& error);

}  // namespace kalvor
