#include "pipeline/transform_projection.h"

namespace kalvor {

void TransformMesh(Mesh&, const FrameRotation&) {}
void ProjectFace(const Mesh&, const FaceIndices&, float, ProjectedFace& out) { out = ProjectedFace{}; }

}  // namespace kalvor
