/*
 * Draws a depth-tested line textured from a map, in a grouped and a scalar form. The grouped form
 * sets the line up, orders the ends as that setup decided, and gives StepDepthLine an object
 * carrying four pixels' values. The scalar form leaves ordering and stepping to DrawDepthLine.
 */
#include "raster/textured_line.h"

#include "raster/detail/line_rules.h"
#include "raster/detail/mapped_rules.h"
#include "raster/detail/span_forms.h"

namespace kalvor {

namespace {
// Depth, u and v of the group's four pixels, one value per lane, each stepped by four slopes.
class TexturedLineAttrs {
 public:
  TexturedLineAttrs(const TexturedLineEnd& f, const TexturedLineEnd& s, const DepthLineSetup& line,
                    const uint32_t* map)
      : map_(map) {
    // Entry k belongs to the k-th component passed to SetS32, so both ends must list depth, u, v
    // in the same order; the fourth is filler and goes unread.
    simd::VecS32 value[4], step[4];
    LineRamps(simd::SetS32(f.depth, f.u, f.v, 0), simd::SetS32(s.depth, s.u, s.v, 0), line, value, step);
    depth_ = value[0];
    u_ = value[1];
    v_ = value[2];
    depthStep_ = step[0];
    uStep_ = step[1];
    vStep_ = step[2];
  }

  simd::VecS32 Depths() const { return depth_; }
  simd::VecS32 Pixels() const { return mapped::GatherTexels(map_, mapped::TexelIndices(u_, v_)); }
  // With a u slope of d the lanes hold u, u+d, u+2d, u+3d; adding 4d to each makes lane 0 u+4d,
  // the next pixel.
  void Next() {
    depth_ = depth_ + depthStep_;
    u_ = u_ + uStep_;
    v_ = v_ + vStep_;
  }

 private:
  const uint32_t* map_;
  simd::VecS32 depthStep_, uStep_, vStep_;
  simd::VecS32 depth_, u_, v_;
};
}  // namespace

void DrawTexturedLine(const TexturedLineEnd (&ends)[2], const uint32_t* map, const RasterTarget& target) {
  const TexturedLineEnd &a = ends[0], &b = ends[1];
  DepthLineSetup line;
  if (!SetUpDepthLine(a.x, a.y, b.x, b.y, target.rows, target.size, line)) return;
  // Values must start at the end the setup put first, or depth and texels would run backwards
  // along the line.
  const TexturedLineEnd& f = line.aFirst ? a : b;
  const TexturedLineEnd& s = line.aFirst ? b : a;
  StepDepthLine(line, TexturedLineAttrs(f, s, line, map), target);
}

void DrawTexturedLineScalar(const TexturedLineEnd (&ends)[2], const uint32_t* map, const RasterTarget& target) {
  const TexturedLineEnd &a = ends[0], &b = ends[1];
  const DepthLineEnd<3> first{a.x, a.y, {a.depth, a.u, a.v}};
  const DepthLineEnd<3> second{b.x, b.y, {b.depth, b.u, b.v}};
  // v[0] is the depth, so u and v sit at 1 and 2, as in the braces above.
  DrawDepthLine(first, second, target, [map](const int32_t* v) { return mapped::TexelAt(map, v[1], v[2]); });
}

}  // namespace kalvor
