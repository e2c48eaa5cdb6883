#include "scene/mesh_reader_3ds.h"

#include <algorithm>
#include <cstddef>

#include "common/fixed_point.h"
#include "scene/byte_reader.h"

namespace kalvor {

namespace {

constexpr uint16_t MainChunkId = 0x4D4D;
constexpr uint16_t EditorChunkId = 0x3D3D;
constexpr uint16_t NamedObjectId = 0x4000;
constexpr uint16_t TriangleMeshId = 0x4100;
constexpr uint16_t VertexListId = 0x4110;
constexpr uint16_t FaceListId = 0x4120;
constexpr uint32_t ChunkHeaderSize = 6;  // id (16 bits) and length (32 bits, header included)
constexpr uint32_t ListHeaderSize = 8;   // chunk header and a 16-bit entry count
constexpr uint32_t VertexEntrySize = 12;
constexpr uint32_t FaceEntrySize = 8;

struct Chunk {
  uint16_t id;
  uint64_t begin;
  uint64_t end;
};

enum class Search { Found, Absent, Broken };

// The chunk at pos, which must lie wholly inside its enclosing chunk (ending at limit, itself inside the
// image). False for a header that does not fit or a length below the header size or past the limit.
bool ReadChunk(const ByteImage& image, uint64_t pos, uint64_t limit, Chunk& chunk) {
  uint32_t length = 0;
  if (limit < pos || limit - pos < ChunkHeaderSize) return false;
  if (!ReadU16(image, pos, chunk.id) || !ReadU32(image, pos + 2, length)) return false;
  if (length < ChunkHeaderSize || length > limit - pos) return false;
  chunk.begin = pos;
  chunk.end = pos + length;
  return true;
}

// Records why the chunk at pos could not be read: the first fault found is the one reported.
void NoteFault(const ByteImage& image, uint64_t pos, MeshReadReport& report) {
  if (report.fault != ChunkFault::None) return;
  uint32_t length = 0;
  const bool headerFits = ReadU32(image, pos + 2, length);
  const bool endsEarly = !headerFits || (length >= ChunkHeaderSize && pos + length > image.size);
  report.fault = endsEarly ? ChunkFault::FileEndsEarly : ChunkFault::BrokenChunk;
  report.faultAt = pos;
}

// Steps from chunk to chunk, starting at pos, until one with the id; a broken chunk ends the search.
Search FindChunk(const ByteImage& image, uint64_t pos, uint64_t limit, uint16_t id, Chunk& found,
                 MeshReadReport& report) {
  while (pos < limit) {
    if (!ReadChunk(image, pos, limit, found)) {
      NoteFault(image, pos, report);
      return Search::Broken;
    }
    if (found.id == id) return Search::Found;
    pos = found.end;
  }
  return Search::Absent;
}

// Hands each entry of a list to `read`, as far as both the list's chunk and `room` allow; returns the
// list's own count, which may claim more entries than that. Adds the entries the chunk holds to `found` and
// notes a list cut short by the room left.
template <typename ReadEntry>
uint16_t ForEachListEntry(const ByteImage& image, const Chunk& list, uint32_t entrySize, uint32_t room,
                          uint32_t& found, bool& storeFull, ReadEntry read) {
  uint16_t count = 0;
  if (list.end - list.begin < ListHeaderSize) return 0;  // no room even for the count
  ReadU16(image, list.begin + ChunkHeaderSize, count);
  uint64_t entries = (list.end - list.begin - ListHeaderSize) / entrySize;
  if (entries > count) entries = count;
  found += static_cast<uint32_t>(entries);
  if (entries > room) {
    entries = room;
    storeFull = true;
  }
  uint64_t pos = list.begin + ListHeaderSize;
  for (uint64_t i = 0; i < entries; ++i, pos += entrySize) read(pos);
  return count;
}

// Stores the vertices that the chunk holds and the store has room for; returns the list's own count.
uint16_t ReadVertexList(const ByteImage& image, const Chunk& list, Mesh& mesh, MeshReadReport& report) {
  const uint32_t room = mesh.Capacity() - mesh.VertexCount;
  return ForEachListEntry(image, list, VertexEntrySize, room, report.verticesFound, report.storeFull, [&](uint64_t pos) {
    uint32_t fx = 0, fy = 0, fz = 0;
    ReadU32(image, pos, fx);
    ReadU32(image, pos + 4, fy);
    ReadU32(image, pos + 8, fz);
    // File axes (x, y, z) become (y, z, x) of the store; the floats are copied bit for bit.
    mesh.Vertices[mesh.VertexCount++] = Float3{BitsToFloat(fy), BitsToFloat(fz), BitsToFloat(fx)};
  });
}

// Stores the faces that the chunk holds and the store has room for, rebased; the flags word is dropped.
void ReadFaceList(const ByteImage& image, const Chunk& list, uint16_t indexBase, Mesh& mesh,
                  MeshReadReport& report) {
  const uint32_t room = mesh.Capacity() - mesh.FaceCount;
  ForEachListEntry(image, list, FaceEntrySize, room, report.facesFound, report.storeFull, [&](uint64_t pos) {
    uint16_t a = 0, b = 0, c = 0;
    ReadU16(image, pos, a);
    ReadU16(image, pos + 2, b);
    ReadU16(image, pos + 4, c);
    // 16-bit addition, as the indices are 16 bits.
    mesh.Faces[mesh.FaceCount++] = FaceIndices{static_cast<uint16_t>(a + indexBase),
                                               static_cast<uint16_t>(b + indexBase),
                                               static_cast<uint16_t>(c + indexBase)};
  });
}

// Reads the first triangle mesh of a named object. False when a broken chunk ends the walk.
bool ReadNamedObject(const ByteImage& image, const Chunk& object, uint16_t& indexBase, Mesh& mesh,
                     MeshReadReport& report) {
  // The name: bytes up to and including the first zero byte, inside the object.
  uint64_t pos = object.begin + ChunkHeaderSize;
  while (pos < object.end && image.data[pos] != 0) ++pos;
  if (pos >= object.end) return true;  // the name fills the object: nothing else in it
  ++pos;

  // A light, a camera or a mesh without vertices contributes nothing.
  Chunk triangles;
  Search search = FindChunk(image, pos, object.end, TriangleMeshId, triangles, report);
  if (search != Search::Found) return search == Search::Absent;
  Chunk vertexList;
  search = FindChunk(image, triangles.begin + ChunkHeaderSize, triangles.end, VertexListId, vertexList,
                     report);
  if (search != Search::Found) return search == Search::Absent;
  const uint16_t vertexCount = ReadVertexList(image, vertexList, mesh, report);

  // The faces must come after the vertices; without a face list the vertices still count.
  Chunk faceList;
  search = FindChunk(image, vertexList.end, triangles.end, FaceListId, faceList, report);
  if (search == Search::Found) ReadFaceList(image, faceList, indexBase, mesh, report);
  // Later objects' indices start after this object's own count, even if not all its vertices were stored.
  indexBase = static_cast<uint16_t>(indexBase + vertexCount);
  return search != Search::Broken;
}

void ReadObjects(const ByteImage& image, Mesh& mesh, MeshReadReport& report) {
  Chunk main;
  if (!ReadChunk(image, 0, image.size, main)) {
    NoteFault(image, 0, report);
    return;
  }
  if (main.id != MainChunkId) return;
  Chunk editor;
  if (FindChunk(image, main.begin + ChunkHeaderSize, main.end, EditorChunkId, editor, report) != Search::Found) {
    return;
  }
  uint16_t indexBase = 0;
  Chunk object;
  for (uint64_t pos = editor.begin + ChunkHeaderSize;
       FindChunk(image, pos, editor.end, NamedObjectId, object, report) == Search::Found; pos = object.end) {
    if (!ReadNamedObject(image, object, indexBase, mesh, report)) return;
  }
}

// Faces that name a vertex the store does not hold are dropped; the others keep their order.
void DropFacesOutsideVertices(Mesh& mesh) {
  uint32_t kept = 0;
  for (uint32_t f = 0; f < mesh.FaceCount; ++f) {
    const FaceIndices face = mesh.Faces[f];
    if (face.a < mesh.VertexCount && face.b < mesh.VertexCount && face.c < mesh.VertexCount) {
      mesh.Faces[kept++] = face;
    }
  }
  mesh.FaceCount = static_cast<uint16_t>(kept);
}

}  // namespace

MeshReadReport Read3dsMesh(const ModelImage& modelImage, Mesh& mesh) {
  mesh.VertexCount = 0;
  mesh.FaceCount = 0;
  MeshReadReport report;
  const ByteImage image{modelImage.bytes.data(),
                        static_cast<uint32_t>(std::min<size_t>(modelImage.bytes.size(), UINT32_MAX))};
  ReadObjects(image, mesh, report);
  DropFacesOutsideVertices(mesh);
  WriteVertexListEnd(mesh, mesh.VertexCount);
  WriteFaceListEnd(mesh, mesh.FaceCount);
  return report;
}

}  // namespace kalvor
