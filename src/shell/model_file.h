// Reading the chosen model file whole and checking its first chunk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kalvor {

constexpr const char* ModelErrorText = "Not an 3ds file or read error.";

enum class ModelFileStatus { Loaded, ReadError, NotA3ds };

// Reads a regular file whole; never blocks on a FIFO or device. Checks the 0x4D4D main chunk.
ModelFileStatus ReadModelFile(const char* path, std::vector<uint8_t>& bytes);
bool StartsWithMainChunk(const uint8_t* bytes, size_t size);

}  // namespace kalvor
