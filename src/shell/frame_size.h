// The frame's size at run time: `--size WxH` as the programs take it, the frame a window's client area holds,
// and a change of size that keeps the view.
#pragma once

#include <string>

#include "raster/raster_types.h"
#include "shell/viewer_state.h"

namespace kalvor {

// "16 to 8192 each side, at most 7680 x 4320 pixels": the limits in words, for usage errors and help texts.
std::string FrameSizeLimits();

// "WxH" (or "WXH"): two whole decimal numbers within the limits. False for anything else, `size` unchanged.
bool ParseFrameSize(const char* text, FrameSize& size);

// The frame of a window whose client area is `clientWidth` x `clientHeight`: the area below the text strip,
// each side cut to the largest allowed, and the height cut further so that the pixel count stays within the
// limit. False when the area is below 16 x 16: the window then shows no frame.
bool FrameForClient(int clientWidth, int clientHeight, FrameSize& frame);

// A new frame size for the viewer: the targets take it, and the scale becomes scale x new H / old H (double,
// rounded once to float) so that the zoom against the start scale stays; mode, rotation and the rest stay.
// False, and nothing changed, for a size outside the limits.
bool ResizeFrame(ViewerState& state, int width, int height);

}  // namespace kalvor
