// The receiver of every mode for one face, fed from any source of its corners' values: the frame's per-vertex
// values (face_dispatch.cpp), or values computed corner by corner. A corner source has Point(k), Cell(k),
// Depth(k), FloatDepth(k), TexCoord(k), Env(k), Shade(k) for corner k of the face and Flat() for the face.
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "maps/surface_maps.h"
#include "pipeline/face_dispatch.h"
#include "pipeline/render_modes.h"
#include "raster/bump_texture_triangle.h"
#include "raster/bump_triangle.h"
#include "raster/double_texture_triangle.h"
#include "raster/flat_triangle.h"
#include "raster/float_depth_triangle.h"
#include "raster/gouraud_line.h"
#include "raster/gouraud_textured_triangle.h"
#include "raster/gouraud_triangle.h"
#include "raster/plain_line.h"
#include "raster/raster_types.h"
#include "raster/textured_line.h"
#include "raster/textured_triangle.h"

namespace kalvor {

constexpr uint32_t PointColour = 0xFFFFFFFFu;

// Where a corner outside the vertex list (never produced by the loaders) reads: a zero normal and coordinate.
constexpr Float3 ZeroNormal{0.0f, 0.0f, 0.0f};

namespace receivers {

// The three corners of a face in one rasterizer's corner struct, make(k) giving corner k.
template <class Corner>
struct CornerTriple {
  Corner c[3];
};
template <class Corner, class MakeFn>
inline CornerTriple<Corner> Three(MakeFn make) {
  return {{make(0), make(1), make(2)}};
}

template <class Corners>
inline ShadeCorner ShadeCornerOf(const Corners& c, int k) {
  const uint32_t colour = c.Shade(k);
  return ShadeCorner{c.Point(k), c.Depth(k), static_cast<uint16_t>(colour & 0xFF),
                     static_cast<uint16_t>((colour >> 8) & 0xFF), static_cast<uint16_t>((colour >> 16) & 0xFF)};
}

template <class Corners>
inline GouraudLineEnd ShadeLineEnd(const Corners& c, int k) {
  const ShadeCorner g = ShadeCornerOf(c, k);
  return GouraudLineEnd{PointX(g.point), PointY(g.point), g.depth, static_cast<int16_t>(g.red),
                        static_cast<int16_t>(g.green), static_cast<int16_t>(g.blue)};
}

template <class Corners>
inline TexturedLineEnd MapLineEnd(const Corners& c, int k, uint32_t coord) {
  const ScreenPoint p = c.Point(k);
  return TexturedLineEnd{PointX(p), PointY(p), c.Depth(k), static_cast<int16_t>(static_cast<uint16_t>(coord)),
                         static_cast<int16_t>(static_cast<uint16_t>(coord >> 16))};
}

}  // namespace receivers

// The frame cell of a point, or -1 where none is plotted: row 0 and column 0 get no point.
inline int32_t PointCell(ScreenPoint p, const FrameSize& size) {
  const int16_t x = PointX(p), y = PointY(p);
  return y >= size.height || y <= 0 || x >= size.width || x <= 0 ? -1 : y * size.stride + x;
}

// The points rule of mode 0: the corners of a face in corner order, each corner's cell (PointCell) made a white
// pixel when it lies in `band`; a corner with no cell also hides the corners after it in the face.
inline void PlotPoints(const int32_t (&cells)[3], uint32_t* frameBuffer, RowBand band, const FrameSize& size) {
  // The band's cells (a band may reach past the frame's last row, a cell never does).
  const int32_t first = band.first * size.stride, end = std::min<int32_t>(band.end, size.height) * size.stride;
  for (const int32_t cell : cells) {
    if (cell < 0) return;
    if (cell >= first && cell < end) frameBuffer[cell] = PointColour;
  }
}

// The receiver of mode M with the values it takes, from whichever corner source, drawing the rows of the
// target's band.
template <RenderMode M, class Corners>
inline __attribute__((always_inline)) void DrawFaceAs(const Corners& c, const SurfaceMaps& maps,
                                                      const RasterTarget& target, const RasterOptions& options) {
  using namespace receivers;
  auto depthCorner = [&c](int k) { return DepthCorner{c.Point(k), c.Depth(k)}; };
  auto shadeCorner = [&c](int k) { return ShadeCornerOf(c, k); };
  auto envCorner = [&c](int k) { return MapCorner{c.Point(k), c.Depth(k), c.Env(k)}; };
  auto texCorner = [&c](int k) { return MapCorner{c.Point(k), c.Depth(k), c.TexCoord(k)}; };
  auto texEnvCorner = [&c](int k) { return TexEnvCorner{c.Point(k), c.Depth(k), c.TexCoord(k), c.Env(k)}; };
  auto shadeMapCorner = [&c](int k) {
    const ShadeCorner g = ShadeCornerOf(c, k);
    return ShadeMapCorner{g.point, g.depth, g.blue, g.green, g.red, c.TexCoord(k)};
  };
  // The texture coordinates go twice: once to displace the bump look-up, once to read the texture.
  auto bumpTextureCorner = [&c](int k) {
    return BumpTextureCorner{c.Point(k), c.Depth(k), c.TexCoord(k), c.Env(k), c.TexCoord(k)};
  };
  auto floatDepthCorner = [&c](int k) { return FloatDepthCorner{c.Point(k), c.FloatDepth(k)}; };
  if constexpr (M == RenderMode::Points) {
    PlotPoints({c.Cell(0), c.Cell(1), c.Cell(2)}, target.frame, target.rows, target.size);
  } else if constexpr (M == RenderMode::FlatShading) {
    DrawFlatTriangle(Three<DepthCorner>(depthCorner).c, c.Flat(), target);
  } else if constexpr (M == RenderMode::GouraudShading) {
    DrawGouraudTriangle(Three<ShadeCorner>(shadeCorner).c, target);
  } else if constexpr (M == RenderMode::EnvironmentMapping) {
    DrawTexturedTriangle(Three<MapCorner>(envCorner).c, maps.LightMap, target);
  } else if constexpr (M == RenderMode::BumpMapping) {
    options.bumpTriangle(Three<TexEnvCorner>(texEnvCorner).c, maps.BumpSlopes, maps.LightMap, target);
  } else if constexpr (M == RenderMode::TextureMapping) {
    DrawTexturedTriangle(Three<MapCorner>(texCorner).c, maps.TextureMap, target);
  } else if constexpr (M == RenderMode::GouraudTextureMapping) {
    options.gouraudTexturedTriangle(Three<ShadeMapCorner>(shadeMapCorner).c, maps.TextureMap, target);
  } else if constexpr (M == RenderMode::DoubleTextureMapping) {
    options.doubleTextureTriangle(Three<TexEnvCorner>(texEnvCorner).c, maps.TextureMap, maps.LightMap, target);
  } else if constexpr (M == RenderMode::BumpTextureMapping) {
    options.bumpTextureTriangle(Three<BumpTextureCorner>(bumpTextureCorner).c, maps.BumpSlopes, maps.LightMap,
                                maps.TextureMap, target);
  } else if constexpr (M == RenderMode::GouraudLine) {
    // Lines draw the edge between corners 0 and 1, handed over as A = corner 1, B = corner 0.
    DrawGouraudLine({ShadeLineEnd(c, 1), ShadeLineEnd(c, 0)}, target);
  } else if constexpr (M == RenderMode::FloatDepthFlatShading) {
    DrawFloatDepthTriangle(Three<FloatDepthCorner>(floatDepthCorner).c, c.Flat(), target, options.floatDepthSpan);
  } else if constexpr (M == RenderMode::EnvironmentMappedLine) {
    DrawTexturedLine({MapLineEnd(c, 1, c.Env(1)), MapLineEnd(c, 0, c.Env(0))}, maps.LightMap, target);
  } else if constexpr (M == RenderMode::TexturedLine) {
    DrawTexturedLine({MapLineEnd(c, 1, c.TexCoord(1)), MapLineEnd(c, 0, c.TexCoord(0))}, maps.TextureMap, target);
  } else if constexpr (M == RenderMode::PlainLine) {
    const ScreenPoint p0 = c.Point(0), p1 = c.Point(1);
    if (PlainLineVisible(p0, p1, target.size)) {
      DrawPlainLine(LineTarget{target.frame, target.size.stride, target.rows},
                    {{PointX(p0), PointY(p0)}, {PointX(p1), PointY(p1)}});
    }
  }
}

// Calls fn with mode as a compile-time constant, so that a loop over faces decides the mode once.
template <class Fn>
inline void WithMode(RenderMode mode, Fn&& fn) {
  switch (mode) {
    case RenderMode::Points: fn(std::integral_constant<RenderMode, RenderMode::Points>{}); break;
    case RenderMode::FlatShading: fn(std::integral_constant<RenderMode, RenderMode::FlatShading>{}); break;
    case RenderMode::GouraudShading: fn(std::integral_constant<RenderMode, RenderMode::GouraudShading>{}); break;
    case RenderMode::EnvironmentMapping:
      fn(std::integral_constant<RenderMode, RenderMode::EnvironmentMapping>{});
      break;
    case RenderMode::BumpMapping: fn(std::integral_constant<RenderMode, RenderMode::BumpMapping>{}); break;
    case RenderMode::TextureMapping: fn(std::integral_constant<RenderMode, RenderMode::TextureMapping>{}); break;
    case RenderMode::GouraudTextureMapping:
      fn(std::integral_constant<RenderMode, RenderMode::GouraudTextureMapping>{});
      break;
    case RenderMode::DoubleTextureMapping:
      fn(std::integral_constant<RenderMode, RenderMode::DoubleTextureMapping>{});
      break;
    case RenderMode::BumpTextureMapping:
      fn(std::integral_constant<RenderMode, RenderMode::BumpTextureMapping>{});
      break;
    case RenderMode::GouraudLine: fn(std::integral_constant<RenderMode, RenderMode::GouraudLine>{}); break;
    case RenderMode::FloatDepthFlatShading:
      fn(std::integral_constant<RenderMode, RenderMode::FloatDepthFlatShading>{});
      break;
    case RenderMode::EnvironmentMappedLine:
      fn(std::integral_constant<RenderMode, RenderMode::EnvironmentMappedLine>{});
      break;
    case RenderMode::TexturedLine: fn(std::integral_constant<RenderMode, RenderMode::TexturedLine>{}); break;
    case RenderMode::PlainLine: fn(std::integral_constant<RenderMode, RenderMode::PlainLine>{}); break;
  }
}

}  // namespace kalvor
