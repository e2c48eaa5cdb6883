// libFuzzer target: one face straight into a rasterizer, with every per-corner value drawn from the input
// within the range the pipeline can hand over (any 16-bit screen point and depth, any float depth, shade
// channels 0..255, map coordinates 0..512 or 0x8000 from a hostile vertex, environment coordinates 0..510).
//
// The two targets sit in one block with poisoned guard rows before, between and after them, and every map is
// its own allocation, so ASan reports a write one row off a target or a read one texel off a map.
#include <fuzzer/FuzzedDataProvider.h>
#include <sanitizer/asan_interface.h>

#include <cstdint>
#include <memory>

#include "support/test_frame.h"
#include "maps/lights.h"
#include "maps/shade_light_maps.h"
#include "maps/surface_maps.h"
#include "maps/texture_bump_maps.h"
#include "pipeline/face_dispatch.h"
#include "pipeline/face_receivers.h"
#include "pipeline/render_targets.h"
#include "raster/span_choice.h"
#include "raster/bump_texture_triangle.h"
#include "raster/bump_triangle.h"
#include "raster/double_texture_triangle.h"
#include "raster/flat_triangle.h"
#include "raster/float_depth_triangle.h"
#include "raster/gouraud_line.h"
#include "raster/gouraud_textured_triangle.h"
#include "raster/gouraud_triangle.h"
#include "raster/plain_line.h"
#include "raster/textured_line.h"
#include "raster/textured_triangle.h"

namespace kalvor {
namespace {

constexpr size_t GuardCells = 2 * FrameWidth;  // two rows

struct RasterFuzzState {
  std::unique_ptr<uint32_t[]> block{new uint32_t[3 * GuardCells + 2 * FramePixels]()};
  uint32_t* frame = block.get() + GuardCells;
  int32_t* depth = reinterpret_cast<int32_t*>(block.get() + 2 * GuardCells + FramePixels);
  std::unique_ptr<uint32_t[]> lightMap{new uint32_t[MapTexels]};
  std::unique_ptr<uint32_t[]> textureMap{new uint32_t[MapTexels]};
  std::unique_ptr<uint8_t[]> bumpMap{new uint8_t[MapTexels]};
  std::unique_ptr<uint32_t[]> bumpSlopes{new uint32_t[MapTexels]};
  bool hasAvx = WideSpanAvailable();
  bool hasAvx2 = WideMapSpansAvailable();

  RasterFuzzState() {
    for (uint32_t* guard : {block.get(), frame + FramePixels, reinterpret_cast<uint32_t*>(depth) + FramePixels}) {
      ASAN_POISON_MEMORY_REGION(guard, GuardCells * sizeof(uint32_t));
    }
    Lights lights = InitialLights;
    RandomState random = 0;
    NormalizeLights(lights);
    BuildLightMap(lights, lightMap.get());
    BuildBumpMap(BumpSource::Noise, textureMap.get(), random, bumpMap.get(), bumpSlopes.get());
    BuildStripeTexture(textureMap.get());
  }
};

RasterFuzzState& State() {
  static RasterFuzzState* state = new RasterFuzzState;
  return *state;
}

struct Corner {
  ScreenPoint p;
  int16_t z;
  float zf;
  uint16_t blue, green, red;
  uint32_t tex, env;
};

uint16_t MapCoordHalf(FuzzedDataProvider& in) {
  // A vertex of NaNs gets to16's out-of-range value in its texture coordinate.
  const uint16_t v = in.ConsumeIntegral<uint16_t>();
  return v == 0xFFFF ? 0x8000 : v % 513;
}

Corner ConsumeCorner(FuzzedDataProvider& in) {
  Corner c;
  const int16_t x = in.ConsumeIntegral<int16_t>();
  const int16_t y = in.ConsumeIntegral<int16_t>();
  c.p = MakeScreenPoint(x, y);
  c.z = in.ConsumeIntegral<int16_t>();
  c.zf = in.ConsumeFloatingPoint<float>();
  if (in.ConsumeBool()) c.zf = in.ConsumeBool() ? __builtin_nanf("") : __builtin_inff();
  c.blue = in.ConsumeIntegral<uint8_t>();
  c.green = in.ConsumeIntegral<uint8_t>();
  c.red = in.ConsumeIntegral<uint8_t>();
  c.tex = MapCoordHalf(in) | (static_cast<uint32_t>(MapCoordHalf(in)) << 16);
  c.env = in.ConsumeIntegralInRange<uint32_t>(0, 510) | (in.ConsumeIntegralInRange<uint32_t>(0, 510) << 16);
  return c;
}

// The three corners in one rasterizer's corner struct, make(corner) giving each.
template <class Out>
struct Triple {
  Out c[3];
};
template <class Out, class MakeFn>
Triple<Out> As(const Corner (&c)[3], MakeFn make) {
  return {{make(c[0]), make(c[1]), make(c[2])}};
}

ShadeCorner Shade(const Corner& c) { return {c.p, c.z, c.blue, c.green, c.red}; }
GouraudLineEnd GouraudEnd(const Corner& c) {
  return GouraudLineEnd{PointX(c.p), PointY(c.p), c.z, static_cast<int16_t>(c.red), static_cast<int16_t>(c.green),
                        static_cast<int16_t>(c.blue)};
}
TexturedLineEnd MapEnd(const Corner& c, uint32_t coord) {
  return TexturedLineEnd{PointX(c.p), PointY(c.p), c.z, static_cast<int16_t>(static_cast<uint16_t>(coord)),
                         static_cast<int16_t>(static_cast<uint16_t>(coord >> 16))};
}

}  // namespace
}  // namespace kalvor

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kalvor::State();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kalvor;
  RasterFuzzState& s = State();
  FuzzedDataProvider in(data, size);
  const int mode = in.ConsumeIntegralInRange<int>(0, ModeCount - 1);
  // The eight-lane forms where they run: the float-depth span (AVX), the mapped triangles of modes 4, 6, 7 and
  // 8 (AVX2).
  const bool wide = in.ConsumeBool();
  const bool wideSpan = wide && s.hasAvx;
  const MappedTriangles mapped = MappedTrianglesOf(wide && s.hasAvx2 ? 8 : 4);
  const uint32_t colour = in.ConsumeIntegral<uint32_t>() | 0xFF000000u;
  const Corner c[3] = {ConsumeCorner(in), ConsumeCorner(in), ConsumeCorner(in)};
  const RasterTarget target{s.frame, s.depth};
  const uint32_t* light = s.lightMap.get();
  const uint32_t* texture = s.textureMap.get();
  const uint32_t* bump = s.bumpSlopes.get();
  auto texEnv = [](const Corner& k) { return TexEnvCorner{k.p, k.z, k.tex, k.env}; };

  switch (mode) {
    case 0: {
      const FrameSize size;
      const int32_t cells[3] = {PointCell(c[0].p, size), PointCell(c[1].p, size), PointCell(c[2].p, size)};
      PlotPoints(cells, s.frame, AllRows, size);
      break;
    }
    case 1:
      DrawFlatTriangle(As<DepthCorner>(c, [](const Corner& k) { return DepthCorner{k.p, k.z}; }).c, colour, target);
      break;
    case 2:
      DrawGouraudTriangle(As<ShadeCorner>(c, Shade).c, target);
      break;
    case 3:
      DrawTexturedTriangle(As<MapCorner>(c, [](const Corner& k) { return MapCorner{k.p, k.z, k.env}; }).c, light,
                           target);
      break;
    case 4:
      mapped.bump(As<TexEnvCorner>(c, texEnv).c, bump, light, target);
      break;
    case 5:
      DrawTexturedTriangle(As<MapCorner>(c, [](const Corner& k) { return MapCorner{k.p, k.z, k.tex}; }).c, texture,
                           target);
      break;
    case 6:
      mapped.gouraudTextured(As<ShadeMapCorner>(c, [](const Corner& k) {
                               return ShadeMapCorner{k.p, k.z, k.blue, k.green, k.red, k.tex};
                             }).c,
                             texture, target);
      break;
    case 7:
      mapped.doubleTexture(As<TexEnvCorner>(c, texEnv).c, texture, light, target);
      break;
    case 8:
      mapped.bumpTexture(As<BumpTextureCorner>(c, [](const Corner& k) {
                           return BumpTextureCorner{k.p, k.z, k.tex, k.env, k.tex};
                         }).c,
                         bump, light, texture, target);
      break;
    case 9:
      DrawGouraudLine({GouraudEnd(c[1]), GouraudEnd(c[0])}, target);
      break;
    case 10:
      DrawFloatDepthTriangle(As<FloatDepthCorner>(c, [](const Corner& k) { return FloatDepthCorner{k.p, k.zf}; }).c,
                             colour, target, FloatDepthFillOf(wideSpan ? 8 : 4));
      break;
    case 11:
      DrawTexturedLine({MapEnd(c[1], c[1].env), MapEnd(c[0], c[0].env)}, light, target);
      break;
    case 12:
      DrawTexturedLine({MapEnd(c[1], c[1].tex), MapEnd(c[0], c[0].tex)}, texture, target);
      break;
    case 13: {
      // Only ends that pass the dispatch's on-screen test reach the plain line.
      auto x = [](ScreenPoint p) { return static_cast<uint16_t>(PointX(p)) % FrameWidth; };
      auto y = [](ScreenPoint p) { return static_cast<uint16_t>(PointY(p)) % FrameHeight; };
      DrawPlainLine(LineTarget{s.frame, FrameWidth}, {{x(c[0].p), y(c[0].p)}, {x(c[1].p), y(c[1].p)}});
      break;
    }
  }
  return 0;
}
