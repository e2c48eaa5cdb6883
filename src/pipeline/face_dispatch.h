// Per-face mode dispatch: the values each corner takes and the receiver of every mode.
#pragma once

#include <cstdint>
#include <vector>

#include "maps/surface_maps.h"
#include "pipeline/render_targets.h"
#include "pipeline/row_bands.h"
#include "pipeline/transform_projection.h"
#include "pipeline/view_state.h"
#include "raster/bump_texture_triangle.h"
#include "raster/bump_triangle.h"
#include "raster/double_texture_triangle.h"
#include "raster/gouraud_textured_triangle.h"
#include "raster/float_depth_triangle.h"
#include "scene/mesh_store.h"

namespace kalvor {

// The forms of the triangles that come in more than one lane width (raster/span_choice.h picks them); the
// four-lane ones by default. Every form draws the same bytes.
struct RasterOptions {
  FloatDepthFillFn floatDepthSpan = FillFloatDepthSpan4;
  BumpTriangleFn bumpTriangle = DrawBumpTriangle;
  GouraudTexturedTriangleFn gouraudTexturedTriangle = DrawGouraudTexturedTriangle;
  DoubleTextureTriangleFn doubleTextureTriangle = DrawDoubleTextureTriangle;
  BumpTextureTriangleFn bumpTextureTriangle = DrawBumpTextureTriangle;
};

// What a frame computes once per vertex instead of once per corner: a corner's projection, EnvCoord and shade
// colour depend on its vertex alone. Entry `count` (UsableVertexCount) holds the values of a corner outside the
// vertex list. Sized for a store's room: one entry per vertex and one beyond, one flat colour per face.
struct VertexValues {
  // Allocates the arrays for `vertices` and `faces`; keeps them when they already have that size.
  void Size(uint32_t vertices, uint32_t faces);

  RotatedVertices rotated;  // the frame's rotated positions and normals
  std::vector<ProjectedVertex> projected;
  std::vector<uint32_t> env;
  std::vector<uint32_t> shade;
  std::vector<int32_t> pointCell;  // points: the frame cell of the vertex's point, or -1 where none is plotted
  std::vector<uint32_t> flat;      // flat shading: the flat colour of every face
};

// Map coordinate of a rotated normal component: round(c x 255 + 255), 0..510 for a unit normal.
int32_t NormalMapCoord(float component);
// Texel index row x 512 + column, reduced modulo 262144 so that any coordinate stays inside a map.
uint32_t MapIndex(int32_t row, int32_t column);
// ShadeMap texel of a corner: row from n.y, column from n.x.
uint32_t ShadeColour(const Float3& normal, const uint32_t* shadeMap);
// Flat colour of a face from its mean corner normal: row from m.x, column from m.y, alpha 0xFF.
uint32_t FlatColour(const Float3& n0, const Float3& n1, const Float3& n2, const uint32_t* shadeMap);
// EnvCoord of a corner: s from n.x in the low half, t from n.y in the high half.
uint32_t MakeEnvCoord(const Float3& normal);
// The plain line draws an edge only when both of its ends lie on the screen of `size`.
bool PlainLineVisible(ScreenPoint p0, ScreenPoint p1, const FrameSize& size);

// What the mode of `traits` reads of the vertices [begin, end), from their projections in values.projected and
// their rotated normals in values.rotated (a zero normal for the entry beyond the vertex list): EnvCoords, shade colours, point
// cells in a frame of `size`.
void ComputeCornerValues(const ModeTraits& traits, const Mesh& mesh, const uint32_t* shadeMap, const FrameSize& size,
                         int begin, int end, VertexValues& values);

// The faces [begin, end) read from `values`, the per-vertex values of the frame for the `count` usable vertices.
// The flat colour of every face into values.flat.
void ComputeFlatColours(VertexValues& values, const Mesh& mesh, int count, int begin, int end,
                        const uint32_t* shadeMap);
// Every face handed to the receiver of `mode`.
void DispatchFaces(const VertexValues& values, const Mesh& mesh, int count, int begin, int end, RenderMode mode,
                   const SurfaceMaps& maps, RenderTargets& targets, const RasterOptions& options);
// Faces by the bands of rows they reach: bins[j] lists, in face order, the faces [begin, end) whose corner rows
// reach band j of `bands` (every row a face draws lies between its corners' rows). bins holds bands.count
// lists; they are emptied first.
void BinFaces(const VertexValues& values, const Mesh& mesh, int count, int begin, int end, const DrawBands& bands,
              std::vector<std::vector<int32_t>>& bins);
// The faces listed, in list order, drawn on the rows of `band` only.
void DispatchFaceList(const VertexValues& values, const Mesh& mesh, int count, const std::vector<int32_t>& faces,
                      RenderMode mode, const SurfaceMaps& maps, RenderTargets& targets, const RasterOptions& options,
                      RowBand band);

}  // namespace kalvor
