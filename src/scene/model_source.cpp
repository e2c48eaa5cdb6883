#include "scene/model_source.h"

#include <cstdio>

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

ModelFormat DetectModelFormat(const uint8_t* bytes, size_t size, const std::string& name) {
  (void)name;
  if (Is3dsImage(bytes, size)) return ModelFormat::ThreeDs;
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
    default:
      break;
  }
  error.format = ModelFormat::None;
  error.cause = NotAModelCause(bytes, size);
  return false;
}

}  // namespace kalvor
