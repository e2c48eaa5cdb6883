// Fitting into the unit box, face normals and vertex normals.
#pragma once

#include <cstdint>

#include "scene/mesh_store.h"

namespace kalvor {

void FitToUnitBox(uint32_t count, Float3* points);
void BuildFaceNormals(Mesh& mesh);
void BuildVertexNormals(Mesh& mesh);
// Both of the above in one pass over the faces, with the same results.
void BuildNormals(Mesh& mesh);

}  // namespace kalvor
