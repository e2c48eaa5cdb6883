#include "scene/model_source.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <utility>

#include "scene/mesh_reader_3ds.h"

namespace kalvor {

std::string DescribeModelError(const ModelReadError& error) {
  if (error.format == ModelFormat::None) return error.cause;
  std::string text = FormatName(error.format);
  if (error.line != 0) text += ", line " + std::to_string(error.line);
  return text + ": " + error.cause;
}

std::string NotAModelCause(const uint8_t* bytes, size_t size) {
  if (size == 0) return "not a model file (it is empty)";
  std::string hex = "0x";
  char digits[4];
  for (size_t i = 0; i < size && i < 4; ++i) {
    std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
    hex += digits;
  }
  return "not a model file (it starts with " + hex + ")";
}

namespace {

// A glTF JSON document: after white space (and a byte order mark), an object whose text names its "asset".
bool LooksLikeGltfJson(const uint8_t* bytes, size_t size) {
  size_t i = 0;
  if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) i = 3;
  while (i < size && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n')) ++i;
  if (i >= size || bytes[i] != '{') return false;
  static const char asset[] = "\"asset\"";
  const uint8_t* end = bytes + size;
  return std::search(bytes + i, end, asset, asset + sizeof asset - 1) != end;
}

// The glTF reader's vertices and triangles through the store's checks; its counts are of the whole scene.
void ReadGltf(const uint8_t* bytes, size_t size, const ModelSourceOptions& options, uint32_t capacity,
              MeshGeometry& geometry, MeshReadReport& report, ModelReadError& error) {
  GltfReadResult read = ReadGltfMesh(bytes, size, options.readSibling, capacity);
  if (!read.error.empty()) {
    error.cause = read.error;
    return;
  }
  geometry.vertices = std::move(read.positions);
  geometry.faces.resize(read.triangles.size());
  for (size_t i = 0; i < read.triangles.size(); ++i) {
    geometry.faces[i] = FaceIndices{read.triangles[i].a, read.triangles[i].b, read.triangles[i].c};
  }
  read.triangles = {};
  KeepWhatTheStoreHolds(geometry, capacity, StoreChecks::WholeModel, report);
  const auto clamp = [](uint64_t n) { return static_cast<uint32_t>(std::min<uint64_t>(n, UINT32_MAX)); };
  report.verticesFound = clamp(read.counts.verticesFound);
  report.facesFound = clamp(read.counts.trianglesFound);
  report.facesOutOfRange += clamp(read.counts.trianglesOutOfRange);
  report.primitivesSkipped = read.counts.primitivesSkipped;
  report.storeFull = report.storeFull || read.counts.cut;
}

}  // namespace

ModelFormat DetectModelFormat(const uint8_t* bytes, size_t size, const std::string& name) {
  (void)name;  // no tie to break yet
  if (Is3dsImage(bytes, size)) return ModelFormat::ThreeDs;
  if (StartsWithGlbMagic(bytes, size)) return ModelFormat::Gltf;
  if (LooksLikeGltfJson(bytes, size)) return ModelFormat::Gltf;
  return ModelFormat::None;
}

bool ReadModel(const uint8_t* bytes, size_t size, const std::string& name, const ModelSourceOptions& options,
               MeshGeometry& geometry, MeshReadReport& report, ModelReadError& error) {
  report = MeshReadReport{};
  geometry = MeshGeometry{};
  error = ModelReadError{};
  const ModelFormat format = DetectModelFormat(bytes, size, name);
  error.format = format;
  report.format = format;
  const uint32_t capacity =
      options.capacity != 0 ? options.capacity : (format == ModelFormat::ThreeDs ? DefaultCapacity : MaxCapacity);
  switch (format) {
    case ModelFormat::ThreeDs:
      Read3dsGeometry(bytes, size, geometry, report);
      KeepWhatTheStoreHolds(geometry, capacity, StoreChecks::CapOnly, report);
      return true;
    case ModelFormat::Gltf:
      ReadGltf(bytes, size, options, capacity, geometry, report, error);
      return error.cause.empty();
    default:
      break;
  }
  error.format = ModelFormat::None;
  error.cause = NotAModelCause(bytes, size);
  return false;
}

}  // namespace kalvor
