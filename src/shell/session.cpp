/*
 * Loads models into the viewer's state and steps its frames. LoadModel reads and parses into
 * locals and touches the state only on success; SwitchModel adds the mesh rebuild that makes the
 * new model visible. RenderNextFrame then draws from that mesh.
 */
#include "shell/session.h"

#include <utility>
#include <vector>

#include "scene/model_source.h"
#include "shell/model_file.h"
#include "shell/startup.h"

namespace kalvor {

namespace {

// Files beside the model, by a name relative to its folder (the reader that asks has checked the name).
SiblingFileReader SiblingReaderFor(const std::string& modelPath) {
  const size_t slash = modelPath.find_last_of('/');
  // The slash is kept: "models/ship.3ds" gives "models/". A bare file name gives an empty folder,
  // so siblings are looked up in the current directory.
  const std::string folder = slash == std::string::npos ? std::string() : modelPath.substr(0, slash + 1);
  // The folder is captured by value because the returned reader outlives this function's locals.
  return [folder](const std::string& name, std::vector<uint8_t>& bytes, std::string& cause) {
    const std::string path = folder + name;
    return ReadWholeFile(path.c_str(), bytes, &cause);
  };
}

}  // namespace

ModelFileStatus LoadModel(ViewerState& state, const char* path, std::string* cause) {
  FileImage bytes;
  const ModelFileStatus status = ReadModelFile(path, bytes, cause);
  if (status != ModelFileStatus::Loaded) return status;
  ModelSourceOptions options;
  options.capacity = state.capacity;
  options.readSibling = SiblingReaderFor(path);
  MeshGeometry geometry;
  MeshReadReport report;
  ModelReadError error;
  const bool read = ReadModel(bytes.data(), bytes.size(), path, options, geometry, report, error);
  // A file cut short under its mapping while it was read: neither the model nor its error is the file's.
  if (bytes.Changed()) {
    // Checked before the parser's result, since either outcome may rest on bytes that changed
    // midway; this cause replaces any parse error.
    if (cause != nullptr) *cause = ChangedWhileReadCause();
    return ModelFileStatus::ReadError;
  }
  if (!read) {
    if (cause != nullptr) *cause = DescribeModelError(error);
    return ModelFileStatus::NotAModel;
  }
  // Past every refusal, so geometry, report and path change together. The mesh on show is still
  // the old one until RebuildMesh runs.
  state.model = std::move(geometry);
  state.meshReport = report;
  state.modelPath = path;
  return status;
}

ModelFileStatus SwitchModel(ViewerState& state, const char* path, std::string* cause) {
  const ModelFileStatus status = LoadModel(state, path, cause);
  if (status != ModelFileStatus::Loaded) return status;
  // RebuildMesh takes the object as an argument and does not set this field, which ShownObjectName
  // reads; the two must agree.
  state.view.object = ShownObject::LoadedModel;
  RebuildMesh(state, ShownObject::LoadedModel);
  return status;
}

std::string ModelName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  // A path ending in a slash gives an empty name.
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ShownObjectName(const ViewerState& state) {
  switch (state.view.object) {
    case ShownObject::Heart: return "heart";
    case ShownObject::Tetrahedron: return "tetrahedron";
    case ShownObject::LoadedModel: break;
  }
  return ModelName(state.modelPath);
}

void RenderNextFrame(ViewerState& state) {
  state.renderer.Render(state.view, state.frameCounter, state.mesh, state.maps, state.targets, state.raster);
  // The frame is drawn with the old count first; after 255 the counter returns to 0.
  state.frameCounter = (state.frameCounter + 1) % 256;
}

}  // namespace kalvor
