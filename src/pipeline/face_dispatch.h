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
  FloatDepthSpanFn floatDepthSpan = DrawFloatDepthSpan4;
};

void PlotFacePoints(const ProjectedFace& face, uint32_t* frameBuffer);
void DispatchFace(const ProjectedFace& face, RenderMode mode, const Mesh& mesh, const SurfaceMaps& maps,
                  RenderTargets& targets, const RasterOptions& options);
void RenderFrame(const ViewState& view, uint32_t frameCounter, Mesh& mesh, const SurfaceMaps& maps,
                 RenderTargets& targets, const RasterOptions& options);

}  // namespace kalvor
