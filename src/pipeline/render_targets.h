// The frame buffer and depth buffer, the start of each frame and the trail fade.
#pragma once

#include <cstdint>

#include "pipeline/render_modes.h"
#include "raster/raster_types.h"

namespace kalvor {

constexpr int32_t IntegerDepthClear = 0x13880000;  // 5000.0 in 16.16, above every integer depth
constexpr uint32_t FloatDepthClearBits = 0x45BB80CDu;  // 6000.1f

struct RenderTargets {
  alignas(16) uint32_t FrameBuffer[FramePixels];
  alignas(16) int32_t DepthBuffer[FramePixels];

  RasterTarget View() { return RasterTarget{FrameBuffer, DepthBuffer}; }
};

// The trail pass: in place, 16-byte groups of four pixels in memory order.
void FadeFrame(uint32_t* frameBuffer, int passes);
// The same pass one byte at a time, the reference the grouped pass is checked against.
void FadeFrameScalar(uint32_t* frameBuffer, int passes);
// Steps 1 and 2 of a frame: clear (or fade) the frame buffer, clear the depth buffer for `mode`.
void PrepareTargets(RenderTargets& targets, RenderMode mode, bool trail);
// The depth buffer's clear value in `mode`.
int32_t DepthClearOf(RenderMode mode);
// Steps 1 and 2 on the rows of `band` alone: the depth cells set to `depthClear`, the frame cleared too when
// `frame` (with the trail on, the fade owns the frame buffer).
void ClearRows(RenderTargets& targets, RowBand band, bool frame, int32_t depthClear);

}  // namespace kalvor
