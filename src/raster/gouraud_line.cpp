#include "raster/gouraud_line.h"

#include "raster/line_rules.h"

namespace kalvor {

void DrawGouraudLine(const GouraudLineEnd& a, const GouraudLineEnd& b, const RasterTarget& target) {
  const DepthLineEnd<4> first{a.x, a.y, {a.depth, a.red, a.green, a.blue}};
  const DepthLineEnd<4> second{b.x, b.y, {b.depth, b.red, b.green, b.blue}};
  DrawDepthLine(first, second, target, [](const int32_t* v) {
    // Integer parts of the 24.8 channels; the mask keeps a stray channel out of its neighbours and the alpha.
    const uint32_t red = static_cast<uint32_t>(Sar(v[1], 8)) & 0xFFu;
    const uint32_t green = static_cast<uint32_t>(Sar(v[2], 8)) & 0xFFu;
    const uint32_t blue = static_cast<uint32_t>(Sar(v[3], 8)) & 0xFFu;
    return (red << 16) | (green << 8) | blue;
  });
}

}  // namespace kalvor
