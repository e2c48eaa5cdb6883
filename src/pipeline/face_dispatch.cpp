/*
 * Carries per-vertex results to the rasterizers. ComputeCornerValues derives map coordinates,
 * colours and point cells from normals already rotated and points already projected, and
 * ComputeFlatColours adds a colour per face; both write into VertexValues. DispatchFaces and
 * DispatchFaceList read them back through CachedCorners, which sends a corner outside the vertex
 * list to entry `count`, so that entry must be filled before drawing. BinFaces sorts faces by row
 * band, so that DispatchFaceList can draw one band at a time.
 */
#include "pipeline/face_dispatch.h"

#include <algorithm>

#include "common/fixed_point.h"
#include "pipeline/face_receivers.h"

namespace kalvor {

namespace {

constexpr uint32_t OpaqueAlpha = 0xFF000000u;

// The corners of one face read from the per-vertex values of the frame.
struct CachedCorners {
  const VertexValues& values;
  const Mesh& mesh;
  uint32_t usable;
  int faceIndex;
  uint32_t index[3];  // the face's vertex indices
  uint32_t slot[3];   // the same, with every index outside the vertex list on entry `usable`

  // Members initialise in declaration order, so `usable` and `index` must stay declared before
  // `slot`, which is computed from them. With count 8, the indices 2, 7, 9 give the slots 2, 7, 8.
  CachedCorners(const VertexValues& v, const Mesh& m, int count, int faceAt)
      : values(v), mesh(m), usable(static_cast<uint32_t>(count)), faceIndex(faceAt),
        index{m.Faces[faceAt].a, m.Faces[faceAt].b, m.Faces[faceAt].c},
        slot{index[0] < usable ? index[0] : usable, index[1] < usable ? index[1] : usable,
             index[2] < usable ? index[2] : usable} {}

  ScreenPoint Point(int k) const { return values.projected[slot[k]].point; }
  int32_t Cell(int k) const { return values.pointCell[slot[k]]; }
  int16_t Depth(int k) const { return values.projected[slot[k]].depth; }
  float FloatDepth(int k) const { return values.projected[slot[k]].floatDepth; }
  // Tested against `index` instead of read through `slot`: the corner outside the list gets its
  // zero here, not from an extra entry.
  Float3 Normal(int k) const { return index[k] < usable ? values.rotated.normals[index[k]] : ZeroNormal; }
  uint32_t TexCoord(int k) const { return index[k] < usable ? mesh.TexCoords[index[k]] : 0u; }
  uint32_t Env(int k) const { return values.env[slot[k]]; }
  uint32_t Shade(int k) const { return values.shade[slot[k]]; }
  uint32_t Flat() const { return values.flat[faceIndex]; }
};

}  // namespace

int32_t NormalMapCoord(float component) {
  // Exact in double for any float component; NaN and huge values give INT32_MIN, reduced by MapIndex.
  return RoundToInt32(static_cast<double>(component) * 255.0 + 255.0);
}

// The unsigned arithmetic keeps negative coordinates defined: row -1, column 0 becomes texel
// 261632, the start of row 511. A column past 511 runs on into the next row.
uint32_t MapIndex(int32_t row, int32_t column) {
  // Rows of 512 texels; an index from a hostile normal wraps inside the map.
  return ((static_cast<uint32_t>(row) << 9) + static_cast<uint32_t>(column)) & MapIndexMask;
}

uint32_t ShadeColour(const Float3& normal, const uint32_t* shadeMap) {
  return shadeMap[MapIndex(NormalMapCoord(normal.y), NormalMapCoord(normal.x))];
}

// The mean is not renormalised, so corner normals that disagree shorten it and pull the look-up
// towards row 255, column 255. A mean of (1, 0, 0) reads row 510, column 255.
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
  // Narrowed to 16 bits before widening, or the sign bits of a negative s would overwrite t. The
  // normal (1, 0, 0) gives s = 510 and t = 255, packed as 0x00FF01FE.
  const uint32_t s = static_cast<uint16_t>(NormalMapCoord(normal.x));
  const uint32_t t = static_cast<uint16_t>(NormalMapCoord(normal.y));
  return s | (t << 16);
}

bool PlainLineVisible(ScreenPoint p0, ScreenPoint p1, const FrameSize& size) {
  const int16_t x0 = PointX(p0), y0 = PointY(p0), x1 = PointX(p1), y1 = PointY(p1);
  if (x0 < 0 || y0 < 0 || x1 < 0 || y1 < 0) return false;
  return y0 < size.height && y1 < size.height && x0 < size.width && x1 < size.width;
}

void VertexValues::Size(uint32_t vertices, uint32_t faces) {
  rotated.Size(vertices);
  // The length of `projected` stands for all four arrays, so they must be resized together. Arrays
  // that are kept still hold the previous frame's values.
  if (projected.size() != vertices + size_t{1}) {
    projected.assign(vertices + size_t{1}, ProjectedVertex{});
    env.assign(vertices + size_t{1}, 0u);
    shade.assign(vertices + size_t{1}, 0u);
    pointCell.assign(vertices + size_t{1}, 0);
  }
  if (flat.size() != faces) flat.assign(faces, 0u);
}

void ComputeCornerValues(const ModeTraits& traits, const Mesh& mesh, const uint32_t* shadeMap, const FrameSize& size,
                         int begin, int end, VertexValues& values) {
  const int count = UsableVertexCount(mesh);
  // The renderer also passes the range [count, count + 1), whose entry gets a zero normal here.
  auto normal = [&values, count](int i) { return i < count ? values.rotated.normals[i] : ZeroNormal; };
  if (traits.readsEnvCoords) {
    for (int i = begin; i < end; ++i) values.env[i] = MakeEnvCoord(normal(i));
  }
  if (traits.readsShadeColours) {
    for (int i = begin; i < end; ++i) values.shade[i] = ShadeColour(normal(i), shadeMap);
  }
  if (traits.rasterizer == Rasterizer::Points) {
    for (int i = begin; i < end; ++i) values.pointCell[i] = PointCell(values.projected[i].point, size);
  }
}

void ComputeFlatColours(VertexValues& values, const Mesh& mesh, int count, int begin, int end,
                        const uint32_t* shadeMap) {
  for (int f = begin; f < end; ++f) {
    // Corners may belong to any vertex range, so all normals must be rotated before the first face
    // range runs.
    const CachedCorners c(values, mesh, count, f);
    values.flat[f] = FlatColour(c.Normal(0), c.Normal(1), c.Normal(2), shadeMap);
  }
}

void DispatchFaces(const VertexValues& values, const Mesh& mesh, int count, int begin, int end, RenderMode mode,
                   const SurfaceMaps& maps, RenderTargets& targets, const RasterOptions& options) {
  const RasterTarget target = targets.View();
  // `m` is taken by value so that decltype(m) is the integral_constant itself; as a reference type
  // it would have no ::value.
  WithMode(mode, [&](auto m) {
    const RasterTarget local = target;  // a copy the loop's stores cannot reach, read once
    for (int f = begin; f < end; ++f) {
      DrawFaceAs<decltype(m)::value>(CachedCorners(values, mesh, count, f), maps, local, options);
    }
  });
}

void BinFaces(const VertexValues& values, const Mesh& mesh, int count, int begin, int end, const DrawBands& bands,
              std::vector<std::vector<int32_t>>& bins) {
  // clear() keeps each list's capacity, so later frames can refill it without allocating.
  for (std::vector<int32_t>& bin : bins) bin.clear();
  for (int f = begin; f < end; ++f) {
    const CachedCorners c(values, mesh, count, f);
    const int32_t y0 = PointY(c.Point(0)), y1 = PointY(c.Point(1)), y2 = PointY(c.Point(2));
    const int32_t top = std::min({y0, y1, y2}), bottom = std::max({y0, y1, y2});
    if (bottom < 0 || top > bands.frameRows - 1) continue;
    // Clamped to the frame before the look-up. With bands of 8 rows from row 0, corner rows -5, 3
    // and 17 put the face in bands 0, 1 and 2.
    const int last = bands.BandOf(std::min(bottom, bands.frameRows - 1));
    for (int j = bands.BandOf(std::max(top, 0)); j <= last; ++j) bins[static_cast<size_t>(j)].push_back(f);
  }
}

void DispatchFaceList(const VertexValues& values, const Mesh& mesh, int count, const std::vector<int32_t>& faces,
                      RenderMode mode, const SurfaceMaps& maps, RenderTargets& targets, const RasterOptions& options,
                      RowBand band) {
  // The band in the target limits the rows drawn, so a face listed in several bands is drawn piece
  // by piece, each band adding its own rows.
  const RasterTarget target{targets.FrameBuffer, targets.DepthBuffer, band, targets.Size()};
  WithMode(mode, [&](auto m) {
    const RasterTarget local = target;  // a copy the loop's stores cannot reach, read once
    for (const int32_t f : faces) {
      DrawFaceAs<decltype(m)::value>(CachedCorners(values, mesh, count, f), maps, local, options);
    }
  });
}

}  // namespace kalvor
