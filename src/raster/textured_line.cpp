#include "raster/textured_line.h"

#include "raster/line_rules.h"

namespace kalvor {

namespace {
constexpr uint32_t MapIndexMask = 0x3FFFF;  // 512 x 512 texels: an integer part of 512 wraps to the next row or row 0
}  // namespace

void DrawTexturedLine(const TexturedLineEnd& a, const TexturedLineEnd& b, const uint32_t* map,
                      const RasterTarget& target) {
  const DepthLineEnd<3> first{a.x, a.y, {a.depth, a.u, a.v}};
  const DepthLineEnd<3> second{b.x, b.y, {b.depth, b.u, b.v}};
  DrawDepthLine(first, second, target, [map](const int32_t* v) {
    const int32_t index = WrapAdd(WrapMul(Sar(v[2], 8), 512), Sar(v[1], 8));
    return map[static_cast<uint32_t>(index) & MapIndexMask];
  });
}

}  // namespace kalvor
