// The glTF part of the hand-made fuzz seeds: small documents that reach the reader's branches (node
// transforms and instancing, every primitive mode and index type, quantized and sparse positions, images,
// compression, the folder rule). Buffers are inside each seed (a data address or the binary container's
// BIN chunk), as the fuzz target has no file beside its input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kalvor::testing {

struct FuzzSeed {
  std::string name;
  std::vector<uint8_t> bytes;
};

std::vector<FuzzSeed> GltfSeeds();

}  // namespace kalvor::testing
