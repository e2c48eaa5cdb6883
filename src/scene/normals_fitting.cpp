#include "scene/normals_fitting.h"

#include "scene/vector3.h"

namespace kalvor {

void FitToUnitBox(uint32_t count, Float3* points) {
  if (count == 0) return;
  // Single precision throughout. M is shared by the three axes and taken from the positive side only. Three
  // passes: the box, the centring (which finds M), the scale. Each axis's box is seeded from the first point.
  Float3 hi = points[0];
  Float3 lo = hi;
  for (uint32_t i = 1; i < count; ++i) {
    const Float3& p = points[i];
    if (p.x > hi.x) hi.x = p.x;
    if (p.x < lo.x) lo.x = p.x;
    if (p.y > hi.y) hi.y = p.y;
    if (p.y < lo.y) lo.y = p.y;
    if (p.z > hi.z) hi.z = p.z;
    if (p.z < lo.z) lo.z = p.z;
  }
  const Float3 centre{(hi.x + lo.x) / 2.0f, (hi.y + lo.y) / 2.0f, (hi.z + lo.z) / 2.0f};
  // The largest centred coordinate of any axis (its value does not depend on the order it is met in).
  float m = 0.0f;
  for (uint32_t i = 0; i < count; ++i) {
    Float3& p = points[i];
    p.x = p.x - centre.x;
    p.y = p.y - centre.y;
    p.z = p.z - centre.z;
    if (p.x > m) m = p.x;
    if (p.y > m) m = p.y;
    if (p.z > m) m = p.z;
  }
  // All points equal (M = 0): no scale is defined, so the points are only centred.
  const float r = m == 0.0f ? 1.0f : 1.0f / m;
  for (uint32_t i = 0; i < count; ++i) {
    points[i].x = points[i].x * r;
    points[i].y = points[i].y * r;
    points[i].z = points[i].z * r;
  }
}

namespace {

void BuildFaceNormal(Mesh& mesh, uint32_t f) {
  const FaceIndices& face = mesh.Faces[f];
  Float3 e1, e2;
  Difference3(e1, mesh.Vertices[face.b], mesh.Vertices[face.a]);
  Difference3(e2, mesh.Vertices[face.c], mesh.Vertices[face.b]);
  Cross3(mesh.FaceNormals[f], e1, e2);
  Normalize3(mesh.FaceNormals[f]);
}

// The vertex normals as sums of face normals: faces are added in face order, each adding its normal once to every
// distinct vertex it names. Per vertex this gives the same float sums, in the same order, as scanning all faces
// per vertex.
class VertexNormalSums {
 public:
  explicit VertexNormalSums(Mesh& mesh) : mesh_(mesh), count_(mesh.VertexCount), uses_(count_) {
    for (uint32_t v = 0; v < count_; ++v) mesh.VertexNormals[v] = Float3{0.0f, 0.0f, 0.0f};
  }

  void AddFace(uint32_t f) {
    const FaceIndices& face = mesh_.Faces[f];
    const Float3& n = mesh_.FaceNormals[f];
    Add(face.a, n);
    if (face.b != face.a) Add(face.b, n);
    if (face.c != face.a && face.c != face.b) Add(face.c, n);
  }

  // Every sum of vertices [begin, end) divided by its count and normalized.
  void Finish(uint32_t begin, uint32_t end) {
    for (uint32_t v = begin; v < end; ++v) {
      // An unused vertex divides 0 by 0 and stays NaN; no face draws it.
      Float3& n = mesh_.VertexNormals[v];
      const double count = uses_[v];
      n.x = static_cast<float>(n.x / count);
      n.y = static_cast<float>(n.y / count);
      n.z = static_cast<float>(n.z / count);
      Normalize3(n);
    }
  }

 private:
  void Add(uint32_t v, const Float3& n) {
    if (v >= count_) return;  // no vertex of the store: matches no vertex
    Float3& sum = mesh_.VertexNormals[v];
    sum.x = sum.x + n.x;
    sum.y = sum.y + n.y;
    sum.z = sum.z + n.z;
    ++uses_[v];  // 32 bits: a vertex may be shared by more than 65535 faces
  }

  Mesh& mesh_;
  const uint32_t count_;
  LargeArray<uint32_t> uses_;
};

// Elements a part of the normals' passes takes: about a millisecond's work.
constexpr uint32_t NormalsGrain = 16384;

}  // namespace

void BuildFaceNormals(Mesh& mesh, const PartRunner& run) {
  const int parts = PartsFor(mesh.FaceCount, NormalsGrain);
  run(parts, [&mesh, parts](int part) {
    const PartRange faces = PartOf(part, parts, mesh.FaceCount);
    for (uint32_t f = faces.begin; f < faces.end; ++f) BuildFaceNormal(mesh, f);
  });
}

void BuildVertexNormals(Mesh& mesh, const PartRunner& run) {
  VertexNormalSums sums(mesh);
  for (uint32_t f = 0; f < mesh.FaceCount; ++f) sums.AddFace(f);
  const int parts = PartsFor(mesh.VertexCount, NormalsGrain);
  run(parts, [&mesh, &sums, parts](int part) {
    const PartRange vertices = PartOf(part, parts, mesh.VertexCount);
    sums.Finish(vertices.begin, vertices.end);
  });
}

void BuildNormals(Mesh& mesh, const PartRunner& run) {
  BuildFaceNormals(mesh, run);
  BuildVertexNormals(mesh, run);
}

}  // namespace kalvor
