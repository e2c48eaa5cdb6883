#include "raster/gouraud_line.h"

#include "raster/detail/line_rules.h"
#include "raster/detail/span_forms.h"

namespace kalvor {

namespace {
// Depth, blue, green and red of the group's four pixels, one value per lane, each stepped by four slopes.
class GouraudLineAttrs {
 public:
  GouraudLineAttrs(const GouraudLineEnd& f, const GouraudLineEnd& s, const DepthLineSetup& line)
      : depth_(LineRamp(f.depth, s.depth, line, depthStep_)),
        blue_(LineRamp(f.blue, s.blue, line, blueStep_)),
        green_(LineRamp(f.green, s.green, line, greenStep_)),
        red_(LineRamp(f.red, s.red, line, redStep_)) {}

  simd::VecS32 Depths() const { return depth_; }
  // Integer parts limited to 0..255, alpha 0.
  simd::VecS32 Pixels() const {
    const simd::VecS32 opaque = simd::PackClampedChannels(blue_, green_, red_);
    return opaque & simd::SplatS32(0x00FFFFFF);
  }
  void Next() {
    depth_ = depth_ + depthStep_;
    blue_ = blue_ + blueStep_;
    green_ = green_ + greenStep_;
    red_ = red_ + redStep_;
  }

 private:
  simd::VecS32 depthStep_, blueStep_, greenStep_, redStep_;
  simd::VecS32 depth_, blue_, green_, red_;
};
}  // namespace

void DrawGouraudLine(const GouraudLineEnd (&ends)[2], const RasterTarget& target) {
  const GouraudLineEnd &a = ends[0], &b = ends[1];
  DepthLineSetup line;
  if (!SetUpDepthLine(a.x, a.y, b.x, b.y, target.rows, target.size, line)) return;
  const GouraudLineEnd& f = line.aFirst ? a : b;
  const GouraudLineEnd& s = line.aFirst ? b : a;
  StepDepthLine(line, GouraudLineAttrs(f, s, line), target);
}

void DrawGouraudLineScalar(const GouraudLineEnd (&ends)[2], const RasterTarget& target) {
  const GouraudLineEnd &a = ends[0], &b = ends[1];
  const DepthLineEnd<4> first{a.x, a.y, {a.depth, a.red, a.green, a.blue}};
  const DepthLineEnd<4> second{b.x, b.y, {b.depth, b.red, b.green, b.blue}};
  DrawDepthLine(first, second, target, [](const int32_t* v) {
    return (ChannelByte(v[1]) << 16) | (ChannelByte(v[2]) << 8) | ChannelByte(v[3]);
  });
}

}  // namespace kalvor
