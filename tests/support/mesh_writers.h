// Writers of OBJ, PLY (ASCII, binary little and big endian) and STL (binary and ASCII) files from a mesh
// store's vertices and faces, for the converted samples, the generated large models and the fuzz seeds.
//
// Every writer applies the inverse of its format's axis mapping, so that the file reads back into exactly the
// store it was written from: OBJ is Y up like the store and written as it is; PLY and STL are Z up, like 3DS,
// and are written as file (x, y, z) = store (z, x, y). Text carries nine significant digits, which round-trip
// single precision. STL keeps no vertex list: each face writes its three corners.
#pragma once

#include <string>

#include "scene/mesh_store.h"
#include "support/model_writer.h"

namespace kalvor::testing {

enum class PlyEncoding { Ascii, LittleEndian, BigEndian };

Bytes WriteObj(const MeshGeometry& mesh);
Bytes WritePly(const MeshGeometry& mesh, PlyEncoding encoding);
Bytes WriteBinaryStl(const MeshGeometry& mesh);
Bytes WriteAsciiStl(const MeshGeometry& mesh);

// Every form above: the file name's suffix (".obj", "_ascii.ply", ...) and its bytes.
struct ConvertedFile {
  std::string suffix;
  Bytes bytes;
};
std::vector<ConvertedFile> WriteEveryForm(const MeshGeometry& mesh);

// A closed torus of around x across quads, two triangles each, every vertex at a position of its own: the
// generated large models (1000 x 500 quads give 1,000,000 triangles).
MeshGeometry TorusGrid(uint32_t around, uint32_t across);

}  // namespace kalvor::testing
