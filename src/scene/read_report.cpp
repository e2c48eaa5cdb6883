#include "scene/read_report.h"

#include <cmath>

namespace kalvor {

namespace {

bool Finite(const Float3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Keeps the faces for which keep(face) holds, in order; returns how many were dropped. `keep` may rewrite the
// face it is given. Faces stay where they are up to the first one dropped, so a list that loses none is only read.
template <typename Keep>
uint32_t KeepFaces(LargeArray<FaceIndices>& faces, Keep keep) {
  size_t kept = 0;
  while (kept < faces.size() && keep(faces[kept])) ++kept;
  for (size_t i = kept + 1; i < faces.size(); ++i) {
    FaceIndices face = faces[i];
    if (keep(face)) faces[kept++] = face;
  }
  const uint32_t dropped = static_cast<uint32_t>(faces.size() - kept);
  faces.resize(kept);
  return dropped;
}

void RemoveNonFinite(MeshGeometry& geometry, MeshReadReport& report) {
  LargeArray<Float3>& vertices = geometry.vertices;
  size_t kept = 0;
  while (kept < vertices.size() && Finite(vertices[kept])) ++kept;
  if (kept == vertices.size()) return;
  // Every index past the first non-finite vertex moves: a table from old to new index, ListEnd for removed.
  std::vector<uint32_t> newIndex(vertices.size());
  for (size_t i = 0; i < kept; ++i) newIndex[i] = static_cast<uint32_t>(i);
  for (size_t i = kept; i < vertices.size(); ++i) {
    if (Finite(vertices[i])) {
      newIndex[i] = static_cast<uint32_t>(kept);
      vertices[kept++] = vertices[i];
    } else {
      newIndex[i] = ListEnd;
      ++report.verticesNotFinite;
    }
  }
  vertices.resize(kept);
  report.facesOnNotFinite += KeepFaces(geometry.faces, [&](FaceIndices& face) {
    face = FaceIndices{newIndex[face.a], newIndex[face.b], newIndex[face.c]};
    return face.a != ListEnd && face.b != ListEnd && face.c != ListEnd;
  });
}

}  // namespace

const char* FormatName(ModelFormat format) {
  switch (format) {
    case ModelFormat::ThreeDs: return "3DS";
    case ModelFormat::Obj: return "OBJ";
    case ModelFormat::Stl: return "STL";
    case ModelFormat::Ply: return "PLY";
    case ModelFormat::Gltf: return "glTF";
    case ModelFormat::None: break;
  }
  return "";
}

void KeepWhatTheStoreHolds(MeshGeometry& geometry, uint32_t capacity, StoreChecks checks, MeshReadReport& report) {
  report.capacity = capacity;
  report.verticesFound = static_cast<uint32_t>(geometry.vertices.size());
  report.facesFound = static_cast<uint32_t>(geometry.faces.size());
  if (checks == StoreChecks::WholeModel) {
    const uint64_t count = geometry.vertices.size();
    report.facesOutOfRange += KeepFaces(geometry.faces, [count](const FaceIndices& face) {
      return face.a < count && face.b < count && face.c < count;
    });
    RemoveNonFinite(geometry, report);
  }
  if (geometry.vertices.size() > capacity || geometry.faces.size() > capacity) report.storeFull = true;
  const bool verticesCut = geometry.vertices.size() > capacity;
  if (verticesCut) geometry.vertices.resize(capacity);
  if (geometry.faces.size() > capacity) geometry.faces.resize(capacity);
  // After the whole model's checks every face names a vertex; only a cut can leave one naming none.
  if (checks == StoreChecks::CapOnly || verticesCut) {
    const uint64_t kept = geometry.vertices.size();
    KeepFaces(geometry.faces,
              [kept](const FaceIndices& face) { return face.a < kept && face.b < kept && face.c < kept; });
  }
  geometry.vertices.shrink_to_fit();
  geometry.faces.shrink_to_fit();
}

}  // namespace kalvor
