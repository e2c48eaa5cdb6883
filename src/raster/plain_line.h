// Mode 13 and the line-art texture: one-colour line, no depth, no clipping.
// The caller keeps both ends inside the target.
#pragma once

#include <cstdint>

#include "raster/raster_types.h"

namespace kalvor {

constexpr uint32_t PlainLineColour = 0x0000FF00u;  // green, alpha 0

struct LineTarget {
  uint32_t* cells;  // cell (x, y) is cells[y * stride + x]
  int32_t stride;
  RowBand rows = {INT32_MIN, INT32_MAX};  // the rows drawn: every row unless a band is given
};

void DrawPlainRun(const LineTarget& target, int32_t xa, int32_t xb, int32_t y);
void DrawPlainLine(const LineTarget& target, const PlainLineEnd (&ends)[2]);

}  // namespace kalvor
