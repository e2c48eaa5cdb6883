#include "pipeline/face_dispatch.h"

#include <algorithm>
#include <initializer_list>
#include <type_traits>

#include "common/fixed_point.h"
#include "raster/bump_texture_triangle.h"
#include "raster/bump_triangle.h"
#include "raster/double_texture_triangle.h"
#include "raster/flat_triangle.h"
#include "raster/gouraud_line.h"
#include "raster/gouraud_textured_triangle.h"
#include "raster/gouraud_triangle.h"
#include "raster/plain_line.h"
#include "raster/textured_line.h"
#include "raster/textured_triangle.h"

namespace kalvor {

namespace {

constexpr uint32_t OpaqueAlpha = 0xFF000000u;
constexpr uint32_t PointColour = 0xFFFFFFFFu;

// Where a corner outside the vertex list (never produced by the loaders) reads: a zero normal and coordinate.
constexpr Float3 ZeroNormal{0.0f, 0.0f, 0.0f};

// The corners of one face as ProjectFace left them, each value computed from the corner's rotated normal.
struct FaceCorners {
  const ProjectedFace& face;
  const Mesh& mesh;
  const RotatedVertices& rotated;
  const uint32_t* shadeMap;
  uint32_t usable;

  uint32_t Index(int k) const { return face.index[k]; }
  ScreenPoint Point(int k) const { return face.point[k]; }
  int16_t Depth(int k) const { return face.depth[k]; }
  float FloatDepth(int k) const { return face.floatDepth[k]; }
  Float3 Normal(int k) const { return Index(k) < usable ? rotated.normals[Index(k)] : ZeroNormal; }
  uint32_t TexCoord(int k) const { return Index(k) < usable ? mesh.TexCoords[Index(k)] : 0u; }
  uint32_t Env(int k) const { return MakeEnvCoord(Normal(k)); }
  uint32_t Shade(int k) const { return ShadeColour(Normal(k), shadeMap); }
  uint32_t Flat() const { return FlatColour(Normal(0), Normal(1), Normal(2), shadeMap); }
};

// The corners of one face read from the per-vertex values of the frame.
struct CachedCorners {
  const VertexValues& values;
  const Mesh& mesh;
  uint32_t usable;
  int faceIndex;
  uint32_t index[3];  // the face's vertex indices
  uint32_t slot[3];   // the same, with every index outside the vertex list on entry `usable`

  CachedCorners(const VertexValues& v, const Mesh& m, int count, int faceAt)
      : values(v), mesh(m), usable(static_cast<uint32_t>(count)), faceIndex(faceAt),
        index{m.Faces[faceAt].a, m.Faces[faceAt].b, m.Faces[faceAt].c},
        slot{index[0] < usable ? index[0] : usable, index[1] < usable ? index[1] : usable,
             index[2] < usable ? index[2] : usable} {}

  ScreenPoint Point(int k) const { return values.projected[slot[k]].point; }
  int16_t Depth(int k) const { return values.projected[slot[k]].depth; }
  float FloatDepth(int k) const { return values.projected[slot[k]].floatDepth; }
  Float3 Normal(int k) const { return index[k] < usable ? values.rotated.normals[index[k]] : ZeroNormal; }
  uint32_t TexCoord(int k) const { return index[k] < usable ? mesh.TexCoords[index[k]] : 0u; }
  uint32_t Env(int k) const { return values.env[slot[k]]; }
  uint32_t Shade(int k) const { return values.shade[slot[k]]; }
  uint32_t Flat() const { return values.flat[faceIndex]; }
};

// The three corners of a face in one rasterizer's corner struct, make(k) giving corner k.
template <class Corner>
struct CornerTriple {
  Corner c[3];
};
template <class Corner, class MakeFn>
CornerTriple<Corner> Three(MakeFn make) {
  return {{make(0), make(1), make(2)}};
}

template <class Corners>
ShadeCorner ShadeCornerOf(const Corners& c, int k) {
  const uint32_t colour = c.Shade(k);
  return ShadeCorner{c.Point(k), c.Depth(k), static_cast<uint16_t>(colour & 0xFF),
                     static_cast<uint16_t>((colour >> 8) & 0xFF), static_cast<uint16_t>((colour >> 16) & 0xFF)};
}

template <class Corners>
GouraudLineEnd ShadeLineEnd(const Corners& c, int k) {
  const ShadeCorner g = ShadeCornerOf(c, k);
  return GouraudLineEnd{PointX(g.point), PointY(g.point), g.depth, static_cast<int16_t>(g.red),
                        static_cast<int16_t>(g.green), static_cast<int16_t>(g.blue)};
}

template <class Corners>
TexturedLineEnd MapLineEnd(const Corners& c, int k, uint32_t coord) {
  const ScreenPoint p = c.Point(k);
  return TexturedLineEnd{PointX(p), PointY(p), c.Depth(k), static_cast<int16_t>(static_cast<uint16_t>(coord)),
                         static_cast<int16_t>(static_cast<uint16_t>(coord >> 16))};
}

// Row 0 and column 0 get no point.
int32_t PointCell(ScreenPoint p) {
  const int16_t x = PointX(p), y = PointY(p);
  return y >= FrameHeight || y <= 0 || x >= FrameWidth || x <= 0 ? -1 : y * FrameWidth + x;
}

bool CellInBand(int32_t cell, RowBand band) { return cell >= band.first * FrameWidth && cell < band.end * FrameWidth; }

void PlotPoints(const ScreenPoint (&points)[3], uint32_t* frameBuffer, RowBand band) {
  for (const ScreenPoint p : points) {
    // An off-screen corner also hides the corners after it in the face.
    const int32_t cell = PointCell(p);
    if (cell < 0) return;
    if (CellInBand(cell, band)) frameBuffer[cell] = PointColour;
  }
}

// The receiver of mode M with the values it takes, from whichever corner source, drawing the rows of the
// target's band.
template <RenderMode M, class Corners>
inline __attribute__((always_inline)) void DrawFaceAs(const Corners& c, const SurfaceMaps& maps,
                                                      const RasterTarget& target, const RasterOptions& options) {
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
    PlotPoints({c.Point(0), c.Point(1), c.Point(2)}, target.frame, target.rows);
  } else if constexpr (M == RenderMode::FlatShading) {
    DrawFlatTriangle(Three<DepthCorner>(depthCorner).c, c.Flat(), target);
  } else if constexpr (M == RenderMode::GouraudShading) {
    DrawGouraudTriangle(Three<ShadeCorner>(shadeCorner).c, target);
  } else if constexpr (M == RenderMode::EnvironmentMapping) {
    DrawTexturedTriangle(Three<MapCorner>(envCorner).c, maps.LightMap, target);
  } else if constexpr (M == RenderMode::BumpMapping) {
    DrawBumpTriangle(Three<TexEnvCorner>(texEnvCorner).c, maps.BumpMap, maps.LightMap, target);
  } else if constexpr (M == RenderMode::TextureMapping) {
    DrawTexturedTriangle(Three<MapCorner>(texCorner).c, maps.TextureMap, target);
  } else if constexpr (M == RenderMode::GouraudTextureMapping) {
    DrawGouraudTexturedTriangle(Three<ShadeMapCorner>(shadeMapCorner).c, maps.TextureMap, target);
  } else if constexpr (M == RenderMode::DoubleTextureMapping) {
    DrawDoubleTextureTriangle(Three<TexEnvCorner>(texEnvCorner).c, maps.TextureMap, maps.LightMap, target);
  } else if constexpr (M == RenderMode::BumpTextureMapping) {
    DrawBumpTextureTriangle(Three<BumpTextureCorner>(bumpTextureCorner).c, maps.BumpMap, maps.LightMap,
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
    if (PlainLineVisible(p0, p1)) {
      DrawPlainLine(LineTarget{target.frame, FrameWidth, target.rows},
                    {{PointX(p0), PointY(p0)}, {PointX(p1), PointY(p1)}});
    }
  }
}

// Calls fn with mode as a compile-time constant, so that a loop over faces decides the mode once.
template <class Fn>
void WithMode(RenderMode mode, Fn&& fn) {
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

}  // namespace

int32_t NormalMapCoord(float component) {
  // Exact in double for any float component; NaN and huge values give INT32_MIN, reduced by MapIndex.
  return RoundToInt32(static_cast<double>(component) * 255.0 + 255.0);
}

uint32_t MapIndex(int32_t row, int32_t column) {
  // Rows of 512 texels; an index from a hostile normal wraps inside the map.
  return ((static_cast<uint32_t>(row) << 9) + static_cast<uint32_t>(column)) & MapIndexMask;
}

uint32_t ShadeColour(const Float3& normal, const uint32_t* shadeMap) {
  return shadeMap[MapIndex(NormalMapCoord(normal.y), NormalMapCoord(normal.x))];
}

uint32_t FlatColour(const Float3& n0, const Float3& n1, const Float3& n2, const uint32_t* shadeMap) {
  // Mean normal summed in corner order, kept in double up to the rounding of its map coordinate.
  const double mx = (static_cast<double>(n0.x) + n1.x + n2.x) / 3.0;
  const double my = (static_cast<double>(n0.y) + n1.y + n2.y) / 3.0;
  const int32_t row = RoundToInt32(mx * 255.0 + 255.0);
  const int32_t column = RoundToInt32(my * 255.0 + 255.0);
  // The row comes from x and the column from y: transposed against the per-corner look-up.
  return shadeMap[MapIndex(row, column)] | OpaqueAlpha;
}

uint32_t MakeEnvCoord(const Float3& normal) {
  const uint32_t s = static_cast<uint16_t>(NormalMapCoord(normal.x));
  const uint32_t t = static_cast<uint16_t>(NormalMapCoord(normal.y));
  return s | (t << 16);
}

bool PlainLineVisible(ScreenPoint p0, ScreenPoint p1) {
  const int16_t x0 = PointX(p0), y0 = PointY(p0), x1 = PointX(p1), y1 = PointY(p1);
  if (x0 < 0 || y0 < 0 || x1 < 0 || y1 < 0) return false;
  return y0 < FrameHeight && y1 < FrameHeight && x0 < FrameWidth && x1 < FrameWidth;
}

void PlotFacePoints(const ProjectedFace& face, uint32_t* frameBuffer) { PlotPoints(face.point, frameBuffer, AllRows); }

void DispatchFace(const ProjectedFace& face, RenderMode mode, const Mesh& mesh, const RotatedVertices& rotated,
                  const SurfaceMaps& maps, RenderTargets& targets, const RasterOptions& options) {
  const FaceCorners corners{face, mesh, rotated, maps.ShadeMap, static_cast<uint32_t>(UsableVertexCount(mesh))};
  const RasterTarget target = targets.View();
  WithMode(mode, [&](auto m) { DrawFaceAs<decltype(m)::value>(corners, maps, target, options); });
}

void VertexValues::Size(uint32_t vertices, uint32_t faces) {
  rotated.Size(vertices);
  if (projected.size() != vertices + size_t{1}) {
    projected.assign(vertices + size_t{1}, ProjectedVertex{});
    env.assign(vertices + size_t{1}, 0u);
    shade.assign(vertices + size_t{1}, 0u);
    pointCell.assign(vertices + size_t{1}, 0);
  }
  if (flat.size() != faces) flat.assign(faces, 0u);
}

void ComputeCornerValues(const ModeTraits& traits, const Mesh& mesh, const uint32_t* shadeMap, int begin, int end,
                         VertexValues& values) {
  const int count = UsableVertexCount(mesh);
  auto normal = [&values, count](int i) { return i < count ? values.rotated.normals[i] : ZeroNormal; };
  if (traits.readsEnvCoords) {
    for (int i = begin; i < end; ++i) values.env[i] = MakeEnvCoord(normal(i));
  }
  if (traits.readsShadeColours) {
    for (int i = begin; i < end; ++i) values.shade[i] = ShadeColour(normal(i), shadeMap);
  }
  if (traits.rasterizer == Rasterizer::Points) {
    for (int i = begin; i < end; ++i) values.pointCell[i] = PointCell(values.projected[i].point);
  }
}

void PlotMeshPoints(const Mesh& mesh, int begin, int end, int count, const int32_t* pointCell,
                    uint32_t* frameBuffer) {
  for (int f = begin; f < end; ++f) {
    const FaceIndices& face = mesh.Faces[f];
    const uint32_t usable = static_cast<uint32_t>(count);
    for (const uint32_t i : {face.a, face.b, face.c}) {
      const int32_t cell = pointCell[i < usable ? i : usable];
      if (cell < 0) break;
      frameBuffer[cell] = PointColour;
    }
  }
}

void ComputeFlatColours(VertexValues& values, const Mesh& mesh, int count, int begin, int end,
                        const uint32_t* shadeMap) {
  for (int f = begin; f < end; ++f) {
    const CachedCorners c(values, mesh, count, f);
    values.flat[f] = FlatColour(c.Normal(0), c.Normal(1), c.Normal(2), shadeMap);
  }
}

void DispatchFaces(const VertexValues& values, const Mesh& mesh, int count, int begin, int end, RenderMode mode,
                   const SurfaceMaps& maps, RenderTargets& targets, const RasterOptions& options) {
  const RasterTarget target = targets.View();
  WithMode(mode, [&](auto m) {
    for (int f = begin; f < end; ++f) DrawFaceAs<decltype(m)::value>(CachedCorners(values, mesh, count, f), maps, target, options);
  });
}

void BinFaces(const VertexValues& values, const Mesh& mesh, int count, int begin, int end, const RowBands& bands,
              std::vector<std::vector<int32_t>>& bins) {
  for (std::vector<int32_t>& bin : bins) bin.clear();
  for (int f = begin; f < end; ++f) {
    const CachedCorners c(values, mesh, count, f);
    const int32_t y0 = PointY(c.Point(0)), y1 = PointY(c.Point(1)), y2 = PointY(c.Point(2));
    const int32_t top = std::min({y0, y1, y2}), bottom = std::max({y0, y1, y2});
    if (bottom < 0 || top > FrameHeight - 1) continue;
    const int last = std::min(bottom, FrameHeight - 1) / bands.height;
    for (int j = std::max(top, 0) / bands.height; j <= last; ++j) bins[static_cast<size_t>(j)].push_back(f);
  }
}

void DispatchFaceList(const VertexValues& values, const Mesh& mesh, int count, const std::vector<int32_t>& faces,
                      RenderMode mode, const SurfaceMaps& maps, RenderTargets& targets, const RasterOptions& options,
                      RowBand band) {
  const RasterTarget target{targets.FrameBuffer, targets.DepthBuffer, band};
  WithMode(mode, [&](auto m) {
    for (const int32_t f : faces) DrawFaceAs<decltype(m)::value>(CachedCorners(values, mesh, count, f), maps, target, options);
  });
}

}  // namespace kalvor
