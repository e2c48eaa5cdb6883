/*
 * Builds file images from the inside out. The Put functions append raw fields to a body, ChunkOf
 * puts id and length in front of it, and the finished bytes then serve as the body, or part of the
 * body, of the chunk around it. Children have to exist before their parent, because a parent's
 * length counts every byte inside it. Nothing is shared between calls, so the order of chunks in a
 * file is simply the order in which they were concatenated.
 */
#include "support/model_writer.h"

#include <cstring>

namespace kalvor::testing {

// Shifts instead of copying memory, so the low byte comes first on any host: 0x3D3E becomes 3E 3D.
void PutU16(Bytes& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(Bytes& out, uint32_t v) {
  PutU16(out, static_cast<uint16_t>(v & 0xFFFF));
  PutU16(out, static_cast<uint16_t>(v >> 16));
}

// Writes the float's bit pattern unchanged: 1.0f is 0x3F800000 and becomes 00 00 80 3F.
void PutF32(Bytes& out, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  PutU32(out, bits);
}

void PutString(Bytes& out, const std::string& s) {
  out.insert(out.end(), s.begin(), s.end());
  out.push_back(0);
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// The length is not compared with the body. A value other than body size plus 6 makes a reader's
// idea of the chunk's end differ from the real one.
Bytes ChunkWithLength(uint16_t id, uint32_t length, const Bytes& body) {
  Bytes out;
  PutU16(out, id);
  PutU32(out, length);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// The 6 is two bytes of id and four of length, so an empty body gives length 6.
Bytes ChunkOf(uint16_t id, const Bytes& body) {
  return ChunkWithLength(id, static_cast<uint32_t>(body.size() + 6), body);
}

Bytes MainChunk(const Bytes& children) { return ChunkOf(0x4D4D, children); }
Bytes EditorChunk(const Bytes& children) { return ChunkOf(0x3D3D, children); }
Bytes TriangleMesh(const Bytes& children) { return ChunkOf(0x4100, children); }

Bytes NamedObject(const std::string& name, const Bytes& children) {
  Bytes body;
  PutString(body, name);
  body.insert(body.end(), children.begin(), children.end());
  return ChunkOf(0x4000, body);
}

Bytes VertexListWithCount(uint16_t count, const std::vector<FileVertex>& vertices) {
  Bytes body;
  PutU16(body, count);
  for (const FileVertex& v : vertices) {
    PutF32(body, v.x);
    PutF32(body, v.y);
    PutF32(body, v.z);
  }
  return ChunkOf(0x4110, body);
}

// The count word has 16 bits, so a list can state at most 65535 vertices.
Bytes VertexList(const std::vector<FileVertex>& vertices) {
  return VertexListWithCount(static_cast<uint16_t>(vertices.size()), vertices);
}

// The children go inside the face list, after its 8-byte entries, and so count towards its length.
Bytes FaceListWithCount(uint16_t count, const std::vector<FileFace>& faces, const Bytes& children) {
  Bytes body;
  PutU16(body, count);
  for (const FileFace& f : faces) {
    PutU16(body, f.a);
    PutU16(body, f.b);
    PutU16(body, f.c);
    PutU16(body, f.flags);
  }
  body.insert(body.end(), children.begin(), children.end());
  return ChunkOf(0x4120, body);
}

Bytes FaceList(const std::vector<FileFace>& faces, const Bytes& children) {
  return FaceListWithCount(static_cast<uint16_t>(faces.size()), faces, children);
}

Bytes VersionChunk(uint32_t version) {
  Bytes body;
  PutU32(body, version);
  return ChunkOf(0x0002, body);
}

Bytes MeshVersionChunk(uint32_t version) {
  Bytes body;
  PutU32(body, version);
  return ChunkOf(0x3D3E, body);
}

// For "wood" the name chunk takes 6 + 5 = 11 bytes and the colour 6 + 6 + 3 = 15, so the whole
// material is 32 bytes.
Bytes MaterialChunk(const std::string& name) {
  Bytes materialName;
  PutString(materialName, name);
  // Name, then a diffuse colour as three bytes.
  return ChunkOf(0xAFFF, Cat({ChunkOf(0xA000, materialName), ChunkOf(0xA020, ChunkOf(0x0011, {200, 40, 40}))}));
}

Bytes MappingCoords(const std::vector<std::array<float, 2>>& uv) {
  Bytes body;
  PutU16(body, static_cast<uint16_t>(uv.size()));
  for (const auto& p : uv) {
    PutF32(body, p[0]);
    PutF32(body, p[1]);
  }
  return ChunkOf(0x4140, body);
}

// Three unit vectors and a zero origin, 48 bytes of body.
Bytes LocalAxes() {
  Bytes body;
  const float axes[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  for (float f : axes) PutF32(body, f);
  return ChunkOf(0x4160, body);
}

// The chunk has no count of its own, so faceCount must match the face list it is placed in.
Bytes SmoothingGroups(uint32_t faceCount) {
  Bytes body;
  for (uint32_t i = 0; i < faceCount; ++i) PutU32(body, 1);
  return ChunkOf(0x4150, body);
}

// The entries are indices into the enclosing face list, not vertex indices.
Bytes MaterialGroup(const std::string& material, const std::vector<uint16_t>& faces) {
  Bytes body;
  PutString(body, material);
  PutU16(body, static_cast<uint16_t>(faces.size()));
  for (uint16_t f : faces) PutU16(body, f);
  return ChunkOf(0x4130, body);
}

namespace {

Bytes PositionBody(float x, float y, float z) {
  Bytes body;
  PutF32(body, x);
  PutF32(body, y);
  PutF32(body, z);
  return body;
}

}  // namespace

Bytes LightObject(const std::string& name) {
  return NamedObject(name, ChunkOf(0x4600, PositionBody(10, -20, 30)));
}

// Eight floats: position, target, then the two values below.
Bytes CameraObject(const std::string& name) {
  Bytes body = Cat({PositionBody(0, -100, 0), PositionBody(0, 0, 0)});
  PutF32(body, 0.0f);   // bank angle
  PutF32(body, 45.0f);  // lens
  return NamedObject(name, ChunkOf(0x4700, body));
}

Bytes KeyframerChunk() {
  Bytes header;
  PutU16(header, 5);
  PutString(header, "MAXSCENE");
  PutU16(header, 100);
  Bytes nodeHeader;
  PutString(nodeHeader, "object");
  PutU16(nodeHeader, 0);
  PutU16(nodeHeader, 0);
  PutU16(nodeHeader, 0xFFFF);
  return ChunkOf(0xB000, Cat({ChunkOf(0xB00A, header), ChunkOf(0xB002, ChunkOf(0xB010, nodeHeader))}));
}

// No local axes or mapping are added; callers that need them assemble the mesh chunk themselves.
Bytes MeshObject(const std::string& name, const std::vector<FileVertex>& vertices,
                 const std::vector<FileFace>& faces) {
  return NamedObject(name, TriangleMesh(Cat({VertexList(vertices), FaceList(faces)})));
}

Bytes ModelFile(const Bytes& objects) {
  return MainChunk(Cat({VersionChunk(), EditorChunk(Cat({MeshVersionChunk(), objects})), KeyframerChunk()}));
}

// Reserving on the empty vector first asks for the final size at once, so no growth step leaves
// spare room behind the last byte.
ModelImage ExactImage(const Bytes& bytes) {
  ModelImage image;
  image.bytes.reserve(bytes.size());
  image.bytes.assign(bytes.begin(), bytes.end());
  return image;
}

}  // namespace kalvor::testing
