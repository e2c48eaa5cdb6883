// Reading the chosen model file whole and checking that its content is a model format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shell/file_image.h"

namespace kalvor {

constexpr const char* ModelErrorText = "Not an 3ds file or read error.";

enum class ModelFileStatus { Loaded, ReadError, NotAModel };

// Reads a regular file whole as an image: mapped where the system can, else read into memory that is not zeroed
// first (a model file's image can be tens of megabytes); never blocks on a FIFO or device. Checks that the content
// is of a model format. When the file is refused and `cause` is given, it receives the reason in a few words ("No
// such file or directory", "is a directory", "not a model file (it starts with 0x4D5A)"); the image is then empty.
// A mapped image can still change under its reader (image.Changed(): refuse what was read, with
// ChangedWhileReadCause()).
ModelFileStatus ReadModelFile(const char* path, FileImage& image, std::string* cause = nullptr);
std::string ChangedWhileReadCause();
// The same read of a regular file whole, whatever it holds.
bool ReadWholeFile(const char* path, std::vector<uint8_t>& bytes, std::string* cause = nullptr);

}  // namespace kalvor
