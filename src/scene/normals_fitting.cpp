#include "scene/normals_fitting.h"

#include <algorithm>
#include <vector>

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

// Elements a part of the normals' passes takes: about a millisecond's work.
constexpr uint32_t NormalsGrain = 16384;

// The lowest and highest vertex a range of faces names.
struct VertexReach {
  uint32_t lowest, highest;
};

// The vertex normals of vertices [own.begin, own.end) as sums of face normals: the faces of the ranges that reach
// them are added in face order, each adding its normal once to every distinct vertex it names; then every sum is
// divided by its count and normalized. Per vertex this gives the same float sums, in the same order, as scanning
// all faces per vertex, whoever owns which vertices.
void VertexNormalsOf(Mesh& mesh, PartRange own, const std::vector<PartRange>& faceRanges,
                     const std::vector<VertexReach>& reach, uint32_t* uses) {
  Float3* const sums = mesh.VertexNormals.data();
  const FaceIndices* const faces = mesh.Faces.data();
  const Float3* const faceNormals = mesh.FaceNormals.data();
  for (uint32_t v = own.begin; v < own.end; ++v) {
    sums[v] = Float3{0.0f, 0.0f, 0.0f};
    uses[v] = 0;
  }
  // An index outside the store matches no vertex, as it is owned by none.
  const auto add = [sums, uses, own](uint32_t v, const Float3& n) {
    if (v - own.begin >= own.end - own.begin) return;
    Float3& sum = sums[v];
    sum.x = sum.x + n.x;
    sum.y = sum.y + n.y;
    sum.z = sum.z + n.z;
    ++uses[v];  // 32 bits: a vertex may be shared by more than 65535 faces
  };
  for (size_t r = 0; r < faceRanges.size(); ++r) {
    if (reach[r].highest < own.begin || reach[r].lowest >= own.end) continue;
    for (uint32_t f = faceRanges[r].begin; f < faceRanges[r].end; ++f) {
      const FaceIndices face = faces[f];
      const Float3 n = faceNormals[f];
      add(face.a, n);
      if (face.b != face.a) add(face.b, n);
      if (face.c != face.a && face.c != face.b) add(face.c, n);
    }
  }
  for (uint32_t v = own.begin; v < own.end; ++v) {
    // An unused vertex divides 0 by 0 and stays NaN; no face draws it.
    Float3& n = sums[v];
    const double count = uses[v];
    n.x = static_cast<float>(n.x / count);
    n.y = static_cast<float>(n.y / count);
    n.z = static_cast<float>(n.z / count);
    Normalize3(n);
  }
}

}  // namespace

void BuildFaceNormals(Mesh& mesh, const PartRunner& run) {
  const int parts = PartsFor(mesh.FaceCount, NormalsGrain);
  run(parts, [&mesh, parts](int part) {
    const PartRange faces = PartOf(part, parts, mesh.FaceCount);
    for (uint32_t f = faces.begin; f < faces.end; ++f) BuildFaceNormal(mesh, f);
  });
}

void BuildVertexNormals(Mesh& mesh, const PartRunner& run) {
  // On several threads each part owns a range of vertices and reads the faces of the face ranges that reach them:
  // a model whose faces name nearby vertices (as a weld in order of first use gives) reads each face about once;
  // one in any order has each part read every face, so there are only a few parts per thread.
  const int vertexParts =
      run.Participants() == 1 ? 1 : std::min(PartsFor(mesh.VertexCount, NormalsGrain), 2 * run.Participants());
  std::vector<PartRange> faceRanges = {PartRange{0, mesh.FaceCount}};
  std::vector<VertexReach> reach = {VertexReach{0, UINT32_MAX}};
  if (vertexParts > 1) {
    const int faceParts = PartsFor(mesh.FaceCount, NormalsGrain);
    faceRanges.resize(static_cast<size_t>(faceParts));
    reach.resize(static_cast<size_t>(faceParts));
    run(faceParts, [&](int part) {
      const PartRange faces = PartOf(part, faceParts, mesh.FaceCount);
      VertexReach r{UINT32_MAX, 0};
      for (uint32_t f = faces.begin; f < faces.end; ++f) {
        const FaceIndices& face = mesh.Faces[f];
        r.lowest = std::min({r.lowest, face.a, face.b, face.c});
        r.highest = std::max({r.highest, face.a, face.b, face.c});
      }
      faceRanges[static_cast<size_t>(part)] = faces;
      reach[static_cast<size_t>(part)] = r;
    });
  }
  LargeArray<uint32_t> uses(mesh.VertexCount);
  run(vertexParts, [&](int part) {
    VertexNormalsOf(mesh, PartOf(part, vertexParts, mesh.VertexCount), faceRanges, reach, uses.data());
  });
}

void BuildNormals(Mesh& mesh, const PartRunner& run) {
  BuildFaceNormals(mesh, run);
  BuildVertexNormals(mesh, run);
}

}  // namespace kalvor
