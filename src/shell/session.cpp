#include "shell/session.h"

#include <utility>
#include <vector>

#include "shell/startup.h"

namespace kalvor {

ModelFileStatus LoadModel(ViewerState& state, const char* path, std::string* cause) {
  std::vector<uint8_t> bytes;
  const ModelFileStatus status = ReadModelFile(path, bytes, cause);
  if (status != ModelFileStatus::Loaded) return status;
  state.image = ModelImage{std::move(bytes)};
  state.modelPath = path;
  return status;
}

ModelFileStatus SwitchModel(ViewerState& state, const char* path, std::string* cause) {
  const ModelFileStatus status = LoadModel(state, path, cause);
  if (status != ModelFileStatus::Loaded) return status;
  state.view.object = ShownObject::LoadedModel;
  RebuildMesh(state, ShownObject::LoadedModel);
  return status;
}

std::string ModelName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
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
  state.frameCounter = (state.frameCounter + 1) % 256;
}

}  // namespace kalvor
