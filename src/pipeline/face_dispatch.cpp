#include "pipeline/face_dispatch.h"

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

// The per-face values of one face: its corners in face order, and where their per-vertex data live.
struct FaceCorners {
  const ProjectedFace& face;
  const Mesh& mesh;
  int usable;

  uint16_t Index(int k) const { return k == 0 ? face.index0 : k == 1 ? face.index1 : face.index2; }
  ScreenPoint Point(int k) const { return k == 0 ? face.p0 : k == 1 ? face.p1 : face.p2; }
  int16_t Depth(int k) const { return k == 0 ? face.z0 : k == 1 ? face.z1 : face.z2; }
  // Indices outside the vertex list (never produced by the loaders) read a zero normal and coordinate.
  Float3 Normal(int k) const {
    return Index(k) < usable ? mesh.TransformedNormals[Index(k)] : Float3{0.0f, 0.0f, 0.0f};
  }
  uint32_t TexCoord(int k) const { return Index(k) < usable ? mesh.TexCoords[Index(k)] : 0u; }
};

GouraudVertex ShadeVertex(const FaceCorners& c, int k, const uint32_t* shadeMap) {
  const uint32_t colour = ShadeColour(c.Normal(k), shadeMap);
  return GouraudVertex{static_cast<uint16_t>(colour & 0xFF), static_cast<uint16_t>((colour >> 8) & 0xFF),
                       static_cast<uint16_t>((colour >> 16) & 0xFF), c.Depth(k)};
}

GouraudLineEnd ShadeLineEnd(const FaceCorners& c, int k, const uint32_t* shadeMap) {
  const GouraudVertex g = ShadeVertex(c, k, shadeMap);
  const ScreenPoint p = c.Point(k);
  return GouraudLineEnd{PointX(p), PointY(p), g.depth, static_cast<int16_t>(g.red), static_cast<int16_t>(g.green),
                        static_cast<int16_t>(g.blue)};
}

TexturedLineEnd MapLineEnd(const FaceCorners& c, int k, uint32_t coord) {
  const ScreenPoint p = c.Point(k);
  return TexturedLineEnd{PointX(p), PointY(p), c.Depth(k), static_cast<int16_t>(static_cast<uint16_t>(coord)),
                         static_cast<int16_t>(static_cast<uint16_t>(coord >> 16))};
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

void PlotFacePoints(const ProjectedFace& face, uint32_t* frameBuffer) {
  const ScreenPoint points[3] = {face.p0, face.p1, face.p2};
  for (const ScreenPoint p : points) {
    const int16_t x = PointX(p), y = PointY(p);
    // An off-screen corner also hides the corners after it in the face; row 0 and column 0 get no point.
    if (y >= FrameHeight || y <= 0 || x >= FrameWidth || x <= 0) return;
    frameBuffer[y * FrameWidth + x] = PointColour;
  }
}

void DispatchFace(const ProjectedFace& face, RenderMode mode, const Mesh& mesh, const SurfaceMaps& maps,
                  RenderTargets& targets, const RasterOptions& options) {
  const FaceCorners c{face, mesh, UsableVertexCount(mesh)};
  const RasterTarget target = targets.View();
  const ScreenPoint p0 = face.p0, p1 = face.p1, p2 = face.p2;
  const int16_t z0 = face.z0, z1 = face.z1, z2 = face.z2;
  const uint32_t* shade = maps.ShadeMap;
  switch (mode) {
    case 0:
      PlotFacePoints(face, targets.FrameBuffer);
      break;
    case 1:
      DrawFlatTriangle(p0, p1, p2, z0, z1, z2, FlatColour(c.Normal(0), c.Normal(1), c.Normal(2), shade), target);
      break;
    case 2:
      DrawGouraudTriangle(p0, p1, p2, ShadeVertex(c, 0, shade), ShadeVertex(c, 1, shade), ShadeVertex(c, 2, shade),
                          target);
      break;
    case 3:
      DrawTexturedTriangle(p0, p1, p2, MakeEnvCoord(c.Normal(0)), MakeEnvCoord(c.Normal(1)),
                           MakeEnvCoord(c.Normal(2)), z0, z1, z2, maps.LightMap, target);
      break;
    case 4:
      DrawBumpTriangle(p0, p1, p2, c.TexCoord(0), c.TexCoord(1), c.TexCoord(2), MakeEnvCoord(c.Normal(0)),
                       MakeEnvCoord(c.Normal(1)), MakeEnvCoord(c.Normal(2)), z0, z1, z2, maps.BumpMap, maps.LightMap,
                       target);
      break;
    case 5:
      DrawTexturedTriangle(p0, p1, p2, c.TexCoord(0), c.TexCoord(1), c.TexCoord(2), z0, z1, z2, maps.TextureMap,
                           target);
      break;
    case 6:
      DrawGouraudTexturedTriangle(p0, p1, p2, ShadeVertex(c, 0, shade), ShadeVertex(c, 1, shade),
                                  ShadeVertex(c, 2, shade), c.TexCoord(0), c.TexCoord(1), c.TexCoord(2),
                                  maps.TextureMap, target);
      break;
    case 7:
      DrawDoubleTextureTriangle(p0, p1, p2, c.TexCoord(0), c.TexCoord(1), c.TexCoord(2), MakeEnvCoord(c.Normal(0)),
                                MakeEnvCoord(c.Normal(1)), MakeEnvCoord(c.Normal(2)), z0, z1, z2, maps.TextureMap,
                                maps.LightMap, target);
      break;
    case 8:
      // The texture coordinates go twice: once to displace the bump look-up, once to read the texture.
      DrawBumpTextureTriangle(p0, p1, p2, c.TexCoord(0), c.TexCoord(1), c.TexCoord(2), MakeEnvCoord(c.Normal(0)),
                              MakeEnvCoord(c.Normal(1)), MakeEnvCoord(c.Normal(2)), z0, z1, z2, c.TexCoord(0),
                              c.TexCoord(1), c.TexCoord(2), maps.BumpMap, maps.LightMap, maps.TextureMap, target);
      break;
    case 9:
      // Lines draw the edge between corners 0 and 1, handed over as A = corner 1, B = corner 0.
      DrawGouraudLine(ShadeLineEnd(c, 1, shade), ShadeLineEnd(c, 0, shade), target);
      break;
    case 10:
      DrawFloatDepthTriangle(p0, p1, p2, face.zf0, face.zf1, face.zf2,
                             FlatColour(c.Normal(0), c.Normal(1), c.Normal(2), shade), target,
                             options.floatDepthSpan);
      break;
    case 11:
      DrawTexturedLine(MapLineEnd(c, 1, MakeEnvCoord(c.Normal(1))), MapLineEnd(c, 0, MakeEnvCoord(c.Normal(0))),
                       maps.LightMap, target);
      break;
    case 12:
      DrawTexturedLine(MapLineEnd(c, 1, c.TexCoord(1)), MapLineEnd(c, 0, c.TexCoord(0)), maps.TextureMap, target);
      break;
    case 13:
      if (PlainLineVisible(p0, p1)) {
        DrawPlainLine(LineTarget{targets.FrameBuffer, FrameWidth}, PointX(p0), PointY(p0), PointX(p1), PointY(p1));
      }
      break;
    default:
      break;
  }
}

void RenderFrame(const ViewState& view, uint32_t frameCounter, Mesh& mesh, const SurfaceMaps& maps,
                 RenderTargets& targets, const RasterOptions& options) {
  PrepareTargets(targets, view.mode, view.trail);
  TransformMesh(mesh, ComputeFrameRotation(frameCounter, view.object));
  const int faceCount = mesh.FaceCount < MaxFaces ? mesh.FaceCount : MaxFaces;
  ProjectedFace projected;
  for (int f = 0; f < faceCount; ++f) {
    ProjectFace(mesh, mesh.Faces[f], view.scale, projected);
    DispatchFace(projected, view.mode, mesh, maps, targets, options);
  }
}

}  // namespace kalvor
