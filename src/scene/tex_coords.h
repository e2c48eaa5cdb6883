// Per-vertex texture coordinates from the fitted positions: planar (0) or spherical (1).
#pragma once

#include <cstdint>

#include "scene/mesh_store.h"

namespace kalvor {

void BuildTexCoords(Mesh& mesh, uint8_t texMapping);

}  // namespace kalvor
