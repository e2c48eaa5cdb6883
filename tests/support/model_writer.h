// Writer of 3DS file images, built chunk by chunk in code, for tests and the sample models.
//
// Every chunk is id (16 bits), length (32 bits, the 6-byte header included) and body, little-endian.
// Lengths are normally computed; ChunkWithLength writes any length, so malformed files can be built too.
// Vertices are given in file axes (the reader stores file (x, y, z) as (y, z, x)).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scene/mesh_reader_3ds.h"

namespace kalvor::testing {

using Bytes = std::vector<uint8_t>;

struct FileVertex {
  float x, y, z;
};

struct FileFace {
  uint16_t a, b, c, flags;
};

void PutU16(Bytes& out, uint16_t v);
void PutU32(Bytes& out, uint32_t v);
void PutF32(Bytes& out, float v);
void PutString(Bytes& out, const std::string& s);  // with its zero byte
Bytes Cat(std::initializer_list<Bytes> parts);

Bytes ChunkOf(uint16_t id, const Bytes& body);
Bytes ChunkWithLength(uint16_t id, uint32_t length, const Bytes& body);

// The chunks that hold the meshes.
Bytes MainChunk(const Bytes& children);                            // 0x4D4D
Bytes EditorChunk(const Bytes& children);                          // 0x3D3D
Bytes NamedObject(const std::string& name, const Bytes& children);  // 0x4000
Bytes TriangleMesh(const Bytes& children);                         // 0x4100
Bytes VertexList(const std::vector<FileVertex>& vertices);         // 0x4110
Bytes FaceList(const std::vector<FileFace>& faces, const Bytes& children = {});  // 0x4120
// Lists whose count word says something else than the entries that follow.
Bytes VertexListWithCount(uint16_t count, const std::vector<FileVertex>& vertices);
Bytes FaceListWithCount(uint16_t count, const std::vector<FileFace>& faces, const Bytes& children = {});

// The chunks a reader has to step over.
Bytes VersionChunk(uint32_t version = 3);                                          // 0x0002
Bytes MeshVersionChunk(uint32_t version = 3);                                      // 0x3D3E
Bytes MaterialChunk(const std::string& name);                                      // 0xAFFF
Bytes MappingCoords(const std::vector<std::array<float, 2>>& uv);                 // 0x4140
Bytes LocalAxes();                                                                 // 0x4160
Bytes SmoothingGroups(uint32_t faceCount);                                         // 0x4150
Bytes MaterialGroup(const std::string& material, const std::vector<uint16_t>& faces);  // 0x4130
Bytes LightObject(const std::string& name);   // a named object holding a light (0x4600)
Bytes CameraObject(const std::string& name);  // a named object holding a camera (0x4700)
Bytes KeyframerChunk();                        // 0xB000 with a header and one object node

// A named object with one triangle mesh: vertex list, then face list.
Bytes MeshObject(const std::string& name, const std::vector<FileVertex>& vertices,
                 const std::vector<FileFace>& faces);
// A whole file as a modeller writes it: version, editor (mesh version, then the objects), keyframer.
Bytes ModelFile(const Bytes& objects);

// An image of a copy of the bytes in a heap block of exactly their size, so a read past the end is caught.
ModelImage ExactImage(const Bytes& bytes);

}  // namespace kalvor::testing
