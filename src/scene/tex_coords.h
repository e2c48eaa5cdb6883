// Per-vertex texture coordinates from the fitted positions: planar or spherical.
#pragma once

#include <cstdint>

#include "scene/mesh_store.h"
#include "scene/part_runner.h"

namespace kalvor {

// The two mappings, in the order F5 switches between them.
enum class TexMapping : uint8_t { Planar, Spherical };

// Every vertex's coordinates, in parts of vertices on `run`.
void BuildTexCoords(Mesh& mesh, TexMapping texMapping, const PartRunner& run = PartRunner());

}  // namespace kalvor
