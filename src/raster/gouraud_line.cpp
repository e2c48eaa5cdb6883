/*
 * Draws a depth-tested line with interpolated colour, either in groups of four pixels or one pixel
 * at a time. The grouped form orders the ends, turns them into ramps and hands those to the line
 * stepper; the scalar form passes its ends and a colour function to the shared walker.
 */
#include "raster/gouraud_line.h"

#include "raster/detail/line_rules.h"
#include "raster/detail/span_forms.h"

namespace kalvor {

namespace {
// Depth, blue, green and red of the group's four pixels, one value per lane, each stepped by four slopes.
class GouraudLineAttrs {
 public:
  GouraudLineAttrs(const GouraudLineEnd& f, const GouraudLineEnd& s, const DepthLineSetup& line) {
    simd::VecS32 value[4];
    LineRamps(simd::SetS32(f.depth, f.blue, f.green, f.red), simd::SetS32(s.depth, s.blue, s.green, s.red), line,
              value, step_);
    depth_ = value[0];
    blue_ = value[1];
    green_ = value[2];
    red_ = value[3];
  }

  simd::VecS32 Depths() const { return depth_; }
  // Integer parts limited to 0..255, alpha 0.
  simd::VecS32 Pixels() const {
    const simd::VecS32 opaque = simd::PackClampedChannels(blue_, green_, red_);
    // Clears bits 24 to 31, so a pixel equals the scalar form's, which never sets them.
    return opaque & simd::SplatS32(0x00FFFFFF);
  }
  void Next() {
    depth_ = depth_ + step_[0];
    blue_ = blue_ + step_[1];
    green_ = green_ + step_[2];
    red_ = red_ + step_[3];
  }

 private:
  simd::VecS32 step_[4];  // depth, blue, green, red
  simd::VecS32 depth_, blue_, green_, red_;
};
}  // namespace

void DrawGouraudLine(const GouraudLineEnd (&ends)[2], const RasterTarget& target) {
  const GouraudLineEnd &a = ends[0], &b = ends[1];
  DepthLineSetup line;
  if (!SetUpDepthLine(a.x, a.y, b.x, b.y, target.rows, target.size, line)) return;
  // Attributes must swap together with the positions, since the slopes run from f to s.
  const GouraudLineEnd& f = line.aFirst ? a : b;
  const GouraudLineEnd& s = line.aFirst ? b : a;
  StepDepthLine(line, GouraudLineAttrs(f, s, line), target);
}

void DrawGouraudLineScalar(const GouraudLineEnd (&ends)[2], const RasterTarget& target) {
  const GouraudLineEnd &a = ends[0], &b = ends[1];
  const DepthLineEnd<4> first{a.x, a.y, {a.depth, a.red, a.green, a.blue}};
  const DepthLineEnd<4> second{b.x, b.y, {b.depth, b.red, b.green, b.blue}};
  // v[0] is the depth, so colour starts at v[1]; red 128, green 64, blue 32 give 0x00804020.
  DrawDepthLine(first, second, target, [](const int32_t* v) {
    return (ChannelByte(v[1]) << 16) | (ChannelByte(v[2]) << 8) | ChannelByte(v[3]);
  });
}

}  // namespace kalvor
