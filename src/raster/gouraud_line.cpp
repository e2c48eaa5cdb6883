#include "raster/gouraud_line.h"

#include "raster/line_rules.h"

namespace kalvor {

namespace {
// Integer part of a 24.8 channel. Shade colours keep it in 0..255; the limit only keeps a stray end value out
// of the neighbouring bytes and the alpha, as the triangles' saturating packs do.
uint32_t ChannelByte(int32_t channel24_8) {
  const int32_t whole = Sar(channel24_8, 8);
  return static_cast<uint32_t>(whole < 0 ? 0 : whole > 255 ? 255 : whole);
}
}  // namespace

void DrawGouraudLine(const GouraudLineEnd& a, const GouraudLineEnd& b, const RasterTarget& target) {
  const DepthLineEnd<4> first{a.x, a.y, {a.depth, a.red, a.green, a.blue}};
  const DepthLineEnd<4> second{b.x, b.y, {b.depth, b.red, b.green, b.blue}};
  DrawDepthLine(first, second, target, [](const int32_t* v) {
    return (ChannelByte(v[1]) << 16) | (ChannelByte(v[2]) << 8) | ChannelByte(v[3]);
  });
}

}  // namespace kalvor
