// Reader of PLY files: ASCII, binary little endian and binary big endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scene/mesh_store.h"
#include "scene/read_report.h"

namespace kalvor {

// The file starts with the line "ply".
bool IsPly(const uint8_t* bytes, size_t size);

// Reads the "vertex" element's x, y and z (of any numeric type) in the store's axes (file x, y, z become y, z, x)
// and the "face" element's index list ("vertex_indices", "vertex_index" or its first list), each polygon fanned
// from its first corner; every other element and property is stepped over. Counts are checked against the bytes
// left before anything is allocated. False with `error` (cause, and the line in the header or an ASCII body).
bool ReadPlyGeometry(const uint8_t* bytes, size_t size, MeshGeometry& geometry, ModelReadError& error);

}  // namespace kalvor
