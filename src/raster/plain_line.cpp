#include "raster/plain_line.h"

#include <algorithm>
#include <cstddef>

#include "common/fixed_point.h"

namespace kalvor {

void DrawPlainRun(const LineTarget& target, int32_t xa, int32_t xb, int32_t y) {
  const int32_t left = std::min(xa, xb);
  const int32_t right = std::max(xa, xb);
  int32_t count = WrapSub(right, left);  // the right end is exclusive
  if (count == 0) count = 1;             // equal ends still draw their one cell
  uint32_t* row = target.cells + static_cast<ptrdiff_t>(y) * target.stride;
  std::fill_n(row + left, count, PlainLineColour);
}

void DrawPlainLine(const LineTarget& target, const PlainLineEnd (&ends)[2]) {
  int32_t x0 = ends[0].x, y0 = ends[0].y, x1 = ends[1].x, y1 = ends[1].y;
  if (y0 == y1) {
    if (RowInBand(y0, target.rows)) DrawPlainRun(target, x0, x1, y0);
    return;
  }
  // Draw from the top end down, one run per row, x in 16.16.
  if (y0 > y1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  const int32_t rows = WrapAdd(WrapSub(y1, y0), 1);
  const int32_t slope = DivTrunc(WrapMul(WrapSub(x1, x0), Fixed16One), rows);
  int32_t p = WrapAdd(WrapMul(x0, Fixed16One), 0x7FFF);  // start column plus one half, less 1/65536
  // Only the rows of the band: p jumps over the rows above it as row-by-row stepping would move it.
  const int32_t top = std::max(y0, target.rows.first);
  const int32_t bottom = std::min(y1, WrapSub(target.rows.end, 1));
  if (top > bottom) return;
  p = WrapAdd(p, WrapMul(slope, WrapSub(top, y0)));
  const ptrdiff_t stride = target.stride;
  uint32_t* row = target.cells + top * stride;
  if (slope > -Fixed16One && slope < Fixed16One) {
    // Less than a column per row: the two ends of a run differ by at most one, so every run is the one cell at
    // the smaller of them.
    int32_t enter = Sar(p, 16);
    for (int32_t y = top; y <= bottom; ++y) {
      p = WrapAdd(p, slope);
      const int32_t next = Sar(p, 16);
      row[std::min(enter, next)] = PlainLineColour;
      enter = next;
      row += stride;
    }
    return;
  }
  for (int32_t y = top; y <= bottom; ++y) {
    const int32_t q = WrapAdd(p, slope);
    // From where the line enters this row to where it enters the next; at least one column apart here.
    const int32_t left = std::min(Sar(p, 16), Sar(q, 16));
    const int32_t right = std::max(Sar(p, 16), Sar(q, 16));
    for (int32_t x = left; x < right; ++x) row[x] = PlainLineColour;
    p = q;
    row += stride;
  }
}

}  // namespace kalvor
