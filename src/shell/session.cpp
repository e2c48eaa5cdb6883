#include "shell/session.h"

#include <utility>
#include <vector>

namespace kalvor {

ModelFileStatus LoadModel(ViewerState& state, const char* path) {
  std::vector<uint8_t> bytes;
  const ModelFileStatus status = ReadModelFile(path, bytes);
  if (status != ModelFileStatus::Loaded) return status;
  state.modelBytes = std::move(bytes);
  state.image = ModelImage{state.modelBytes.data(), static_cast<uint32_t>(state.modelBytes.size())};
  return status;
}

void RenderNextFrame(ViewerState& state) {
  state.renderer.Render(state.view, state.frameCounter, state.mesh, state.maps, state.targets, state.raster);
  state.frameCounter = (state.frameCounter + 1) % 256;
}

}  // namespace kalvor
