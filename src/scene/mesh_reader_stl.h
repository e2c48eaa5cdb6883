// Reader of STL files, binary and ASCII, with corners of bit-identical positions welded into one vertex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "scene/mesh_store.h"
#include "scene/read_report.h"

namespace kalvor {

// A binary STL may carry at most this many bytes after its last triangle (padding some writers add).
constexpr uint32_t StlTailBytes = 49;

// Binary form: the size is 84 + 50 x the header's count, plus at most StlTailBytes.
bool IsBinaryStl(const uint8_t* bytes, size_t size);
// ASCII form: after white space, the word "solid".
bool IsAsciiStl(const uint8_t* bytes, size_t size);

// Reads either form: each triangle's three corners in order, welded by their bit patterns into vertices in order
// of first appearance (a hash, not a search), in the store's axes (file x, y, z become y, z, x). ASCII loops of
// more than three corners are fanned from their first. False with `error` (cause and line) when the file is
// neither form or an ASCII line is malformed.
bool ReadStlGeometry(const uint8_t* bytes, size_t size, MeshGeometry& geometry, ModelReadError& error);

}  // namespace kalvor
