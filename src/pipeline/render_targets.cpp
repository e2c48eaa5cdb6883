#include "pipeline/render_targets.h"

namespace kalvor {

FrameRotation ComputeFrameRotation(uint32_t, uint8_t) { return FrameRotation{1.0f, 0.0f, 1.0f, 0.0f}; }
void FadeFrame(uint32_t*, int) {}
void PrepareTargets(RenderTargets&, uint8_t, bool) {}

}  // namespace kalvor
