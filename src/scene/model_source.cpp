/*
 * Turns a model file's bytes into geometry cut to the store's capacity, or into an error with a
 * cause. ReadModel clears its outputs, has DetectModelFormat pick the format, and hands the bytes
 * to that format's reader. The geometry then goes through KeepWhatTheStoreHolds, which also fills
 * in the report. On failure the cause stays in the ModelReadError, from which DescribeModelError
 * builds the message.
 */
#include "scene/model_source.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <utility>

#include "scene/mesh_reader_3ds.h"
#include "scene/mesh_reader_obj.h"
#include "scene/mesh_reader_ply.h"
#include "scene/mesh_reader_stl.h"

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

bool EndsWith(const std::string& name, const char* suffix) {
  const size_t n = std::strlen(suffix);
  if (name.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    // Only the name is lowered, so the suffix must be given in lower case: Part.STL matches .stl.
    // The cast keeps bytes above 127 from reaching tolower as negative values.
    if (std::tolower(static_cast<unsigned char>(name[name.size() - n + i])) != suffix[i]) return false;
  }
  return true;
}

// A glTF JSON document: after white space (and a byte order mark), an object whose text names its "asset".
bool LooksLikeGltfJson(const uint8_t* bytes, size_t size) {
  size_t i = 0;
  if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) i = 3;
  while (i < size && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n')) ++i;
  if (i >= size || bytes[i] != '{') return false;
  static const char asset[] = "\"asset\"";
  const uint8_t* end = bytes + size;
  // The -1 leaves out the literal's terminating zero. This is a plain text search, not a parse, so
  // the key counts at any depth.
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
  // A count past 32 bits stops at UINT32_MAX instead of wrapping; 4294967301 would otherwise
  // become 5.
  const auto clamp = [](uint64_t n) { return static_cast<uint32_t>(std::min<uint64_t>(n, UINT32_MAX)); };
  // These come after the store's pass, which sets both found counts from the lists it is given and
  // would overwrite them. The out-of-range count and storeFull are combined with what that pass
  // recorded, not replaced.
  report.verticesFound = clamp(read.counts.verticesFound);
  report.facesFound = clamp(read.counts.trianglesFound);
  report.facesOutOfRange += clamp(read.counts.trianglesOutOfRange);
  report.primitivesSkipped = read.counts.primitivesSkipped;
  report.storeFull = report.storeFull || read.counts.cut;
}

}  // namespace

// The first test that holds decides, so the order of the tests is part of the result. The name
// matters only when it ends in .stl: ahead of the other tests for a binary STL, and as the last
// resort.
ModelFormat DetectModelFormat(const uint8_t* bytes, size_t size, const std::string& name) {
  // A binary STL's header is free text: a file named .stl of the binary size is one, whatever it starts with.
  const bool stlName = EndsWith(name, ".stl");
  if (stlName && IsBinaryStl(bytes, size)) return ModelFormat::Stl;
  if (Is3dsImage(bytes, size)) return ModelFormat::ThreeDs;
  if (StartsWithGlbMagic(bytes, size)) return ModelFormat::Gltf;
  if (IsPly(bytes, size)) return ModelFormat::Ply;
  // Before the text forms: many binary STL headers start with "solid".
  if (IsBinaryStl(bytes, size)) return ModelFormat::Stl;
  if (LooksLikeGltfJson(bytes, size)) return ModelFormat::Gltf;
  if (IsAsciiStl(bytes, size)) return ModelFormat::Stl;
  if (IsObj(bytes, size)) return ModelFormat::Obj;
  // A file named .stl that fits neither form: the STL reader says why.
  if (stlName) return ModelFormat::Stl;
  return ModelFormat::None;
}

bool ReadModel(const uint8_t* bytes, size_t size, const std::string& name, const ModelSourceOptions& options,
               MeshGeometry& geometry, MeshReadReport& report, ModelReadError& error) {
  // Cleared first because the store's pass adds to some of the report's counters; values left from
  // an earlier read would be counted again.
  report = MeshReadReport{};
  geometry = MeshGeometry{};
  error = ModelReadError{};
  const ModelFormat format = DetectModelFormat(bytes, size, name);
  // Set before any reader runs: ReadGltf fills in only the cause, and the message still needs the
  // format's name.
  error.format = format;
  report.format = format;
  const uint32_t capacity =
      options.capacity != 0 ? options.capacity : (format == ModelFormat::ThreeDs ? DefaultCapacity : MaxCapacity);
  switch (format) {
    case ModelFormat::ThreeDs:
      Read3dsGeometry(bytes, size, geometry, report);
      // 3DS has no failure path here: whatever geometry came out is a success. Under CapOnly,
      // faces naming a missing vertex are dropped without being counted in facesOutOfRange, and
      // non-finite vertices stay.
      KeepWhatTheStoreHolds(geometry, capacity, StoreChecks::CapOnly, report);
      return true;
    case ModelFormat::Gltf:
      ReadGltf(bytes, size, options, capacity, geometry, report, error);
      return error.cause.empty();
    case ModelFormat::Stl:
    case ModelFormat::Ply:
    case ModelFormat::Obj: {
      const bool read = format == ModelFormat::Stl   ? ReadStlGeometry(bytes, size, geometry, error)
                        : format == ModelFormat::Ply ? ReadPlyGeometry(bytes, size, geometry, error)
                                                     : ReadObjGeometry(bytes, size, geometry, error);
      if (!read) return false;
      KeepWhatTheStoreHolds(geometry, capacity, StoreChecks::WholeModel, report);
      return true;
    }
    case ModelFormat::None:
      break;
  }
  error.format = ModelFormat::None;
  error.cause = NotAModelCause(bytes, size);
  return false;
}

}  // namespace kalvor
