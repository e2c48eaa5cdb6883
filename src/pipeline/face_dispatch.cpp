#include "pipeline/face_dispatch.h"

namespace kalvor {

void PlotFacePoints(const ProjectedFace&, uint32_t*) {}
void DispatchFace(const ProjectedFace&, RenderMode, const Mesh&, const SurfaceMaps&, RenderTargets&, const RasterOptions&) {}
void RenderFrame(const ViewState&, uint32_t, Mesh&, const SurfaceMaps&, RenderTargets&, const RasterOptions&) {}

}  // namespace kalvor
