#include "scene/normals_fitting.h"

namespace kalvor {

void FitToUnitBox(uint32_t, Float3*) {}
void BuildFaceNormals(Mesh&) {}
void BuildVertexNormals(Mesh&) {}

}  // namespace kalvor
