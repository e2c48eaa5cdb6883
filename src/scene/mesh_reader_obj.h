// Reader of Wavefront-style OBJ files: positions and faces of every object and group in file order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scene/mesh_store.h"
#include "scene/read_report.h"

namespace kalvor {

// The first line that is neither blank nor a comment starts with an OBJ statement, and a "v" line comes
// before anything that is not OBJ text.
bool IsObj(const uint8_t* bytes, size_t size);

// Reads "v x y z [w]" (stored as they are: OBJ is Y up like the store) and "f" lines (indices 1-based or negative,
// in the forms v, v/vt, v//vn and v/vt/vn), each polygon fanned from its first corner. Materials, texture
// coordinates, normals, lines, points and free-form data are stepped over; a missing material file does not
// matter, as none is read. An index naming no vertex is kept as out of range for the store's rule to drop.
// False with `error` (cause and line) for a malformed number or index.
bool ReadObjGeometry(const uint8_t* bytes, size_t size, MeshGeometry& geometry, ModelReadError& error);

}  // namespace kalvor
