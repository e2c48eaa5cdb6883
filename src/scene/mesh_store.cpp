#include "scene/mesh_store.h"

namespace kalvor {

Mesh::Mesh(int capacity)
    : Vertices(capacity + 1),
      Faces(capacity + 1),
      FaceNormals(capacity),
      VertexNormals(capacity),
      TexCoords(capacity),
      TransformedVertices(capacity),
      TransformedNormals(capacity),
      capacity_(capacity) {}

}  // namespace kalvor
