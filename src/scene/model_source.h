// The model source: a model file's bytes to the geometry the store keeps, whatever the format. The reader is
// chosen by the content; the file's name only breaks ties.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "scene/mesh_reader_gltf.h"
#include "scene/mesh_store.h"
#include "scene/read_report.h"

namespace kalvor {

struct ModelSourceOptions {
  // Vertices and faces the store keeps; 0 for the format's own: DefaultCapacity for 3DS, MaxCapacity for the rest.
  uint32_t capacity = 0;
  // Files beside the model (glTF's buffers), by a name relative to its folder; may be empty: every such file is
  // then missing.
  SiblingFileReader readSibling;
};

// "STL: ...", "PLY, line 3: ...", or for no format "not a model file (it starts with ...)".
std::string DescribeModelError(const ModelReadError& error);

// The format the content shows; `name` (a path or file name) breaks ties between forms that could be either.
ModelFormat DetectModelFormat(const uint8_t* bytes, size_t size, const std::string& name);

// The cause for a file whose content is no model format: "not a model file (it starts with 0x4D5A)".
std::string NotAModelCause(const uint8_t* bytes, size_t size);

// Reads the model: `geometry` receives what the store keeps (the store's rule applied, see KeepWhatTheStoreHolds)
// and `report` what was found. False, with `error`, when the file gives no model; the outputs are then unspecified.
bool ReadModel(const uint8_t* bytes, size_t size, const std::string& name, const ModelSourceOptions& options,
               MeshGeometry& geometry, MeshReadReport& report, ModelReadError& error);

}  // namespace kalvor
