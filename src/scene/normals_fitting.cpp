#include "scene/normals_fitting.h"

#include <vector>

#include "scene/vector3.h"

namespace kalvor {

namespace {

float& Axis(Float3& p, int axis) { return axis == 0 ? p.x : (axis == 1 ? p.y : p.z); }

}  // namespace

void FitToUnitBox(uint32_t count, Float3* points) {
  if (count == 0) return;
  // Single precision throughout. M is shared by the three axes and taken from the positive side only.
  float m = 0.0f;
  for (int axis = 0; axis < 3; ++axis) {
    float hi = Axis(points[0], axis);
    float lo = hi;
    for (uint32_t i = 1; i < count; ++i) {
      const float c = Axis(points[i], axis);
      if (c > hi) hi = c;
      if (c < lo) lo = c;
    }
    const float centre = (hi + lo) / 2.0f;
    for (uint32_t i = 0; i < count; ++i) {
      float& c = Axis(points[i], axis);
      c = c - centre;
      if (c > m) m = c;
    }
  }
  // All points equal (M = 0): no scale is defined, so the points are only centred.
  const float r = m == 0.0f ? 1.0f : 1.0f / m;
  for (uint32_t i = 0; i < count; ++i) {
    points[i].x = points[i].x * r;
    points[i].y = points[i].y * r;
    points[i].z = points[i].z * r;
  }
}

void BuildFaceNormals(Mesh& mesh) {
  for (uint32_t f = 0; f < mesh.FaceCount; ++f) {
    const FaceIndices& face = mesh.Faces[f];
    Float3 e1, e2;
    Difference3(e1, mesh.Vertices[face.b], mesh.Vertices[face.a]);
    Difference3(e2, mesh.Vertices[face.c], mesh.Vertices[face.b]);
    Cross3(mesh.FaceNormals[f], e1, e2);
    Normalize3(mesh.FaceNormals[f]);
  }
}

void BuildVertexNormals(Mesh& mesh) {
  // One pass over the faces in face order: each face adds its normal once to every distinct vertex it
  // names. Per vertex this gives the same float sums, in the same order, as scanning all faces per vertex.
  std::vector<uint32_t> uses(mesh.VertexCount);
  const uint32_t vertexCount = mesh.VertexCount;
  for (uint32_t v = 0; v < vertexCount; ++v) {
    mesh.VertexNormals[v] = Float3{0.0f, 0.0f, 0.0f};
    uses[v] = 0;
  }
  auto add = [&](uint32_t v, const Float3& n) {
    if (v >= vertexCount) return;  // no vertex of the store: matches no vertex
    Float3& sum = mesh.VertexNormals[v];
    sum.x = sum.x + n.x;
    sum.y = sum.y + n.y;
    sum.z = sum.z + n.z;
    ++uses[v];  // 32 bits: a vertex may be shared by more than 65535 faces
  };
  for (uint32_t f = 0; f < mesh.FaceCount; ++f) {
    const FaceIndices& face = mesh.Faces[f];
    const Float3& n = mesh.FaceNormals[f];
    add(face.a, n);
    if (face.b != face.a) add(face.b, n);
    if (face.c != face.a && face.c != face.b) add(face.c, n);
  }
  for (uint32_t v = 0; v < vertexCount; ++v) {
    // An unused vertex divides 0 by 0 and stays NaN; no face draws it.
    Float3& n = mesh.VertexNormals[v];
    const double count = uses[v];
    n.x = static_cast<float>(n.x / count);
    n.y = static_cast<float>(n.y / count);
    n.z = static_cast<float>(n.z / count);
    Normalize3(n);
  }
}

}  // namespace kalvor
