// Reading the chosen model file whole and checking its first chunk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kalvor {

constexpr const char* ModelErrorText = "Not an 3ds file or read error.";

enum class ModelFileStatus { Loaded, ReadError, NotA3ds };

// Reads a regular file whole; never blocks on a FIFO or device. Checks the 0x4D4D main chunk. When the file is
// refused and `cause` is given, it receives the reason in a few words ("No such file or directory", "is a
// directory", "not a 3DS file (it starts with 0x4D5A)").
ModelFileStatus ReadModelFile(const char* path, std::vector<uint8_t>& bytes, std::string* cause = nullptr);
bool StartsWithMainChunk(const uint8_t* bytes, size_t size);

}  // namespace kalvor
