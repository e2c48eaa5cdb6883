// The mesh store as text, one line per vertex, face, normal and texture coordinate: what the headless
// renderer writes for --mesh, and the WebAssembly module for the identity test that compares the two.
#pragma once

#include <cstdint>
#include <vector>

#include "scene/mesh_store.h"

namespace kalvor {

std::vector<uint8_t> MeshText(const Mesh& mesh);

}  // namespace kalvor
