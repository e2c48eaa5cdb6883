#include "pipeline/transform_projection.h"

#include <algorithm>
#include <cmath>

#include "common/fixed_point.h"
#include "pipeline/frame_rotation_table.h"

namespace kalvor {

namespace {

// pi/128 held as a float; the angle is this float value times the counter, formed in double.
constexpr uint32_t AngleStepBits = 0x3CC90FDAu;
// The heart is shown with a fixed 10 degree tilt about the horizontal axis.
constexpr uint32_t HeartCosBBits = 0x3F7C1C5Cu;
constexpr uint32_t HeartSinBBits = 0x3E31D0D4u;

// The depth of the object's centre, and the frame height at which the depth scale equals the scale.
constexpr double CentreZ = 1000.0;
constexpr double DepthReferenceRows = 675.0;

// Every product and every sum is a separate single-precision operation (no contraction). The rotation comes by
// value so that its four factors stay in registers while the output array is written.
Float3 Rotate(const Float3& v, FrameRotation r) {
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

void RotateAll(const Float3* in, Float3* out, int count, const FrameRotation& rotation) {
  const FrameRotation r = rotation;
  for (int i = 0; i < count; ++i) out[i] = Rotate(in[i], r);
}

}  // namespace

FrameRotation ComputeFrameRotation(uint32_t frameCounter, ShownObject object) {
  FrameRotation r;
  float cosB, sinB;
  if (frameCounter < 256) {
    // The frame counter's range: the committed values, the same bits in every build.
    const uint32_t (&bits)[4] = FrameRotationBits[frameCounter];
    r.cosA = BitsToFloat(bits[0]);
    r.sinA = BitsToFloat(bits[1]);
    cosB = BitsToFloat(bits[2]);
    sinB = BitsToFloat(bits[3]);
  } else {
    // Double is exact for counter x step; only the four results are rounded to float.
    const double a = static_cast<double>(frameCounter) * static_cast<double>(BitsToFloat(AngleStepBits));
    r.cosA = static_cast<float>(std::cos(a));
    r.sinA = static_cast<float>(std::sin(a));
    cosB = static_cast<float>(std::cos(2.0 * a));
    sinB = static_cast<float>(std::sin(2.0 * a));
  }
  r.cosB = object == ShownObject::Heart ? BitsToFloat(HeartCosBBits) : cosB;
  r.sinB = object == ShownObject::Heart ? BitsToFloat(HeartSinBBits) : sinB;
  return r;
}

int UsableVertexCount(const Mesh& mesh) { return std::min<int>(mesh.VertexCount, mesh.Capacity()); }

void TransformMesh(Mesh& mesh, const FrameRotation& rotation) {
  TransformPositions(mesh, rotation);
  TransformNormals(mesh, rotation);
}

void TransformPositions(Mesh& mesh, const FrameRotation& rotation) {
  TransformPositions(mesh, rotation, 0, UsableVertexCount(mesh));
}

void TransformNormals(Mesh& mesh, const FrameRotation& rotation) {
  TransformNormals(mesh, rotation, 0, UsableVertexCount(mesh));
}

void TransformPositions(Mesh& mesh, const FrameRotation& rotation, int begin, int end) {
  RotateAll(mesh.Vertices.data() + begin, mesh.TransformedVertices.data() + begin, end - begin, rotation);
}

void TransformNormals(Mesh& mesh, const FrameRotation& rotation, int begin, int end) {
  RotateAll(mesh.VertexNormals.data() + begin, mesh.TransformedNormals.data() + begin, end - begin, rotation);
}

Projection ProjectionFor(float scale, FrameSize size) {
  return Projection{static_cast<double>(size.width / 2), static_cast<double>(size.height / 2), scale,
                    static_cast<float>(static_cast<double>(scale) * DepthReferenceRows / size.height)};
}

ProjectedVertex ProjectVertex(const Float3& v, const Projection& projection) {
  // The products are exact in double; the centre is added before the one rounding.
  const double s = static_cast<double>(projection.scale);
  const double d = static_cast<double>(v.z) * static_cast<double>(projection.depthScale) + CentreZ;
  return ProjectedVertex{MakeScreenPoint(To16(static_cast<double>(v.x) * s + projection.centreX),
                                         To16(static_cast<double>(v.y) * s + projection.centreY)),
                         To16(d), static_cast<float>(d)};
}

void ProjectFace(const Mesh& mesh, const FaceIndices& face, const Projection& projection, ProjectedFace& out) {
  const int count = UsableVertexCount(mesh);
  const uint16_t indices[3] = {face.a, face.b, face.c};
  for (int k = 0; k < 3; ++k) {
    const uint16_t i = indices[k];
    // A corner outside the vertex list (never produced by the loaders) projects as the origin.
    const ProjectedVertex p = ProjectVertex(i < count ? mesh.TransformedVertices[i] : Float3{0.0f, 0.0f, 0.0f}, projection);
    out.index[k] = i;
    out.point[k] = p.point;
    out.depth[k] = p.depth;
    out.floatDepth[k] = p.floatDepth;
  }
}

void ProjectVertices(const Mesh& mesh, const Projection& projection, int begin, int end, ProjectedVertex* out) {
  const Projection p = projection;
  for (int i = begin; i < end; ++i) out[i] = ProjectVertex(mesh.TransformedVertices[i], p);
}

}  // namespace kalvor
