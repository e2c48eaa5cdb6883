// The mesh store as text, one line per vertex, face, normal and texture coordinate: what the headless
// renderer writes for --mesh and what the web build's identity test compares with it.
#pragma once

#include <cstdint>
#include <vector>

#include "scene/mesh_store.h"

namespace kalvor {

std::vector<uint8_t> MeshText(const Mesh& mesh);

}  // namespace kalvor
