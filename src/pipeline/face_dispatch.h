// Per-face mode dispatch and the frame entry.
#pragma once

#include <cstdint>

#include "maps/surface_maps.h"
#include "pipeline/render_targets.h"
#include "pipeline/transform_projection.h"
#include "pipeline/view_state.h"
#include "raster/float_depth_triangle.h"
#include "scene/mesh_store.h"

namespace kalvor {

struct RasterOptions {
  FloatDepthFillFn floatDepthSpan = FillFloatDepthSpan4;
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
// The plain line draws an edge only when both of its ends lie on the screen.
bool PlainLineVisible(ScreenPoint p0, ScreenPoint p1);

void PlotFacePoints(const ProjectedFace& face, uint32_t* frameBuffer);
void DispatchFace(const ProjectedFace& face, RenderMode mode, const Mesh& mesh, const SurfaceMaps& maps,
                  RenderTargets& targets, const RasterOptions& options);
void RenderFrame(const ViewState& view, uint32_t frameCounter, Mesh& mesh, const SurfaceMaps& maps,
                 RenderTargets& targets, const RasterOptions& options);

}  // namespace kalvor
