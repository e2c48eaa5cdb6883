#include "pipeline/transform_projection.h"

#include <algorithm>

#include "common/fixed_point.h"

namespace kalvor {

namespace {

// Centre of the projection: the middle of the 1200 x 675 frame, and the depth of the object's centre.
constexpr double CentreX = 600.0;
constexpr double CentreY = 337.0;
constexpr double CentreZ = 1000.0;

// Every product and every sum is a separate single-precision operation (no contraction).
Float3 Rotate(const Float3& v, const FrameRotation& r) {
  const float yCos = v.y * r.cosB;
  const float zSin = v.z * r.sinB;
  const float zCos = v.z * r.cosB;
  const float ySin = v.y * r.sinB;
  const float y1 = yCos + zSin;
  const float z1 = zCos - ySin;
  const float xCosA = v.x * r.cosA;
  const float z1SinA = z1 * r.sinA;
  const float xSinA = v.x * r.sinA;
  const float z1CosA = z1 * r.cosA;
  return Float3{xCosA - z1SinA, y1, xSinA + z1CosA};
}

void RotateAll(const Float3* in, Float3* out, int count, const FrameRotation& r) {
  for (int i = 0; i < count; ++i) out[i] = Rotate(in[i], r);
}

}  // namespace

int UsableVertexCount(const Mesh& mesh) { return std::min<int>(mesh.VertexCount, MaxVertices); }

void TransformMesh(Mesh& mesh, const FrameRotation& rotation) {
  const int count = UsableVertexCount(mesh);
  RotateAll(mesh.Vertices, mesh.TransformedVertices, count, rotation);
  RotateAll(mesh.VertexNormals, mesh.TransformedNormals, count, rotation);
}

void ProjectFace(const Mesh& mesh, const FaceIndices& face, float scale, ProjectedFace& out) {
  const uint16_t indices[3] = {face.a, face.b, face.c};
  ScreenPoint points[3];
  int16_t depths[3];
  float floatDepths[3];
  const int count = UsableVertexCount(mesh);
  for (int k = 0; k < 3; ++k) {
    // A corner outside the vertex list (never produced by the loaders) projects as the origin.
    const Float3 v = indices[k] < count ? mesh.TransformedVertices[indices[k]] : Float3{0.0f, 0.0f, 0.0f};
    // The products are exact in double; the centre is added before the one rounding.
    const double s = static_cast<double>(scale);
    const double d = static_cast<double>(v.z) * s + CentreZ;
    const int16_t sx = To16(static_cast<double>(v.x) * s + CentreX);
    const int16_t sy = To16(static_cast<double>(v.y) * s + CentreY);
    points[k] = MakeScreenPoint(sx, sy);
    depths[k] = To16(d);
    floatDepths[k] = static_cast<float>(d);
  }
  out.index0 = indices[0];
  out.index1 = indices[1];
  out.index2 = indices[2];
  out.p0 = points[0];
  out.p1 = points[1];
  out.p2 = points[2];
  out.z0 = depths[0];
  out.z1 = depths[1];
  out.z2 = depths[2];
  out.zf0 = floatDepths[0];
  out.zf1 = floatDepths[1];
  out.zf2 = floatDepths[2];
}

}  // namespace kalvor
