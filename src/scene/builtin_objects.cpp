#include "scene/builtin_objects.h"

namespace kalvor {

const HeartVertex HeartVertexTable[HeartVertexCount] = {};
const FaceIndices HeartFaceTable[HeartFaceCount] = {};
void LoadHeartObject(Mesh& mesh) { mesh.VertexCount = 0; mesh.FaceCount = 0; }
void LoadTetrahedron(Mesh& mesh) { mesh.VertexCount = 0; mesh.FaceCount = 0; }

}  // namespace kalvor
