#include "shell/model_file.h"

namespace kalvor {

ModelFileStatus ReadModelFile(const char*, std::vector<uint8_t>&) { return ModelFileStatus::ReadError; }
bool StartsWithMainChunk(const uint8_t* bytes, size_t size) { return size >= 2 && bytes[0] == 0x4D && bytes[1] == 0x4D; }

}  // namespace kalvor
