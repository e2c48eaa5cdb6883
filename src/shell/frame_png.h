// The frame buffer as a PNG file image: the frame's W x H pixels, 8-bit RGB (or RGBA), top row first. The headless renderer's
// --out and the viewer's screenshot key write the same bytes for the same frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "raster/raster_types.h"

namespace kalvor {

// A depth buffer as the alpha channel of the picture: opaque where the frame's drawing mode wrote a depth (the
// cell differs from the mode's clear value), transparent everywhere else.
struct DepthAlpha {
  const int32_t* depth;  // cells laid out as the frame's
  int32_t clear;         // the clear value of the mode the frame was drawn in
};

// Replaces `out` by the PNG of `frame` (a frame of `size`, rows size.stride cells apart, blue in the low byte):
// 8-bit RGB, or 8-bit RGBA with `alpha` given. False, with the encoder's reason in `error`, when encoding fails.
bool EncodeFramePng(const uint32_t* frame, FrameSize size, std::vector<uint8_t>& out, std::string& error,
                    const DepthAlpha* alpha = nullptr);

}  // namespace kalvor
