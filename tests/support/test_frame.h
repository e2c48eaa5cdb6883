// The frame the tests draw into unless they choose a size: the renderer's default size, taken from the one
// place that defines it.
#pragma once

#include "raster/raster_types.h"

namespace kalvor {

constexpr int FrameWidth = DefaultFrameWidth;
constexpr int FrameHeight = DefaultFrameHeight;
constexpr int FramePixels = FrameWidth * FrameHeight;

}  // namespace kalvor
