// The path every front end drives, free of platform calls: loading a model into the state and rendering the
// next frame. The desktop viewers, the headless renderer and the tests all go through it.
#pragma once

#include <cstdint>
#include <string>

#include "shell/model_file.h"
#include "shell/viewer_state.h"

namespace kalvor {

// Reads the file at `path`; when it is a model, it becomes state.image and its path state.modelPath. Anything
// else leaves the state as it was and returns the reason; `cause`, when given, receives it in words.
ModelFileStatus LoadModel(ViewerState& state, const char* path, std::string* cause = nullptr);

// Loads the file at `path` while a model is shown: on success the loaded model is shown again, read from the
// new image, fitted and given normals and texture coordinates as at start-up; mode, zoom, trail, mapping,
// texture, bump source, lights and maps stay. A refused file changes nothing.
ModelFileStatus SwitchModel(ViewerState& state, const char* path, std::string* cause = nullptr);

// The model's file name without its folder.
std::string ModelName(const std::string& path);
// What is shown: "heart", "tetrahedron" or the loaded model's file name.
std::string ShownObjectName(const ViewerState& state);

// Renders the frame of the current counter into state.targets, then advances the counter (modulo 256).
void RenderNextFrame(ViewerState& state);

}  // namespace kalvor
