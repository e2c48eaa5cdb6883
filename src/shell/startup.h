// The start-up sequence from a loaded model image to the first frame, and the mesh rebuild it shares with F2.
#pragma once

#include "pipeline/view_state.h"
#include "shell/viewer_state.h"

namespace kalvor {

// Sets the scale, reads and fits the model, builds normals, lights, maps and texture coordinates.
// state.model must hold the loaded model (LoadModel).
void RunStartupSequence(ViewerState& state);

// The shade and light maps of state.lights (normalised), on the frame's threads: the same bytes as BuildShadeMap
// and BuildLightMap.
void BuildLightMaps(ViewerState& state);

// Makes `object` the mesh: the loaded model as it was read (state.model), or a built-in object; then fits it to
// the unit box and builds its normals and texture coordinates (state.view.texMapping). Maps and lights stay.
void RebuildMesh(ViewerState& state, ShownObject object);

}  // namespace kalvor
