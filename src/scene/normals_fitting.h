// Fitting into the unit box, face normals and vertex normals.
#pragma once

#include <cstdint>

#include "scene/mesh_store.h"
#include "scene/part_runner.h"

namespace kalvor {

void FitToUnitBox(uint32_t count, Float3* points);
// The face normals, then the vertex normals from them; the parts of each (faces, vertices) on `run`. The sums of
// the vertex normals go over the faces in face order on the calling thread, so the bits never depend on `run`.
void BuildFaceNormals(Mesh& mesh, const PartRunner& run = PartRunner());
void BuildVertexNormals(Mesh& mesh, const PartRunner& run = PartRunner());
// Both of the above.
void BuildNormals(Mesh& mesh, const PartRunner& run = PartRunner());

}  // namespace kalvor
