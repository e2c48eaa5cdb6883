#include "scene/mesh_reader_3ds.h"

namespace kalvor {

void Read3dsMesh(const ModelImage&, Mesh& mesh) { mesh.VertexCount = 0; mesh.FaceCount = 0; }

}  // namespace kalvor
