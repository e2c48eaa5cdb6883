// Writes the hand-made part of the fuzz seed corpus into the directory given as the only argument:
// small 3DS images that reach the reader's branches (skipped chunks, several objects, capacity limits,
// broken lengths, hostile numbers), glTF documents, and OBJ, PLY and STL files in every form. The real files of the shared model corpus are added by scripts/fuzz.sh.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "gltf_seeds.h"
#include "support/mesh_writers.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Low byte first, as 3DS stores its numbers, whatever the byte order of the host.
void Put16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
  Put16(b, static_cast<uint16_t>(v));
  Put16(b, static_cast<uint16_t>(v >> 16));
}
// Copying the bits keeps NaN, infinity and subnormal values exactly as given.
void PutFloat(Bytes& b, float f) {
  uint32_t bits;
  static_assert(sizeof bits == sizeof f, "32-bit float");
  __builtin_memcpy(&bits, &f, 4);
  Put32(b, bits);
}

// A chunk: id, length over header and body, body.
Bytes Chunk(uint16_t id, const Bytes& body) {
  // The length counts the 6 header bytes too, so an empty body gives 6. Nested chunks are built
  // from the inside out, which keeps each outer length right without patching.
  Bytes b;
  Put16(b, id);
  Put32(b, static_cast<uint32_t>(body.size() + 6));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

struct Vec {
  float x, y, z;
};
// Written as four 16-bit words in this order, 8 bytes a face; the indices are not checked, so
// seeds can hold bad ones.
struct Tri {
  uint16_t a, b, c, flags;
};

// The count has 16 bits while the body takes every vertex, so past 65535 vertices the two would
// disagree.
Bytes VertexList(const std::vector<Vec>& vs) {
  Bytes body;
  Put16(body, static_cast<uint16_t>(vs.size()));
  for (const Vec& v : vs) {
    PutFloat(body, v.x);
    PutFloat(body, v.y);
    PutFloat(body, v.z);
  }
  return Chunk(0x4110, body);
}
// Children go after the last face but inside this chunk, so its length covers them and a reader
// must step past the faces to find them.
Bytes FaceList(const std::vector<Tri>& fs, const Bytes& children = {}) {
  Bytes body;
  Put16(body, static_cast<uint16_t>(fs.size()));
  for (const Tri& f : fs) {
    Put16(body, f.a);
    Put16(body, f.b);
    Put16(body, f.c);
    Put16(body, f.flags);
  }
  body.insert(body.end(), children.begin(), children.end());
  return Chunk(0x4120, body);
}
// The zero byte ends the name; the child chunks start right after it, at an offset that depends on
// the name's length.
Bytes NamedObject(const std::string& name, const Bytes& children) {
  Bytes body(name.begin(), name.end());
  body.push_back(0);
  body.insert(body.end(), children.begin(), children.end());
  return Chunk(0x4000, body);
}
Bytes MeshObject(const std::string& name, const std::vector<Vec>& vs, const std::vector<Tri>& fs) {
  return NamedObject(name, Chunk(0x4100, Cat({VertexList(vs), FaceList(fs)})));
}
// The version chunk takes 10 bytes, so the first editor child starts at byte 22: 6 for the main
// header, 10, then 6 for the editor header. The patch of shortLength in main relies on this. The
// after chunks are siblings of the editor chunk, not its children.
Bytes Model(const Bytes& editorChildren, const Bytes& after = {}) {
  return Chunk(0x4D4D, Cat({Chunk(0x0002, {3, 0, 0, 0}), Chunk(0x3D3D, editorChildren), after}));
}

const std::vector<Vec> Triangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
const std::vector<Vec> Quad = {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};

// A grid of n vertices on a sphere-ish surface and n faces over it (indices wrap inside n).
void Many(int n, std::vector<Vec>& vs, std::vector<Tri>& fs) {
  // Both lists must come in empty, as the indices count from 0. The last face wraps: for n = 5000
  // it is 4999, 0, 6. n must stay within 16 bits.
  for (int i = 0; i < n; ++i) {
    const float a = 0.01f * static_cast<float>(i);
    vs.push_back({std::cos(a), std::sin(a), 0.001f * static_cast<float>(i % 97)});
    fs.push_back({static_cast<uint16_t>(i), static_cast<uint16_t>((i + 1) % n), static_cast<uint16_t>((i + 7) % n), 0});
  }
}

bool Write(const std::string& dir, const std::string& name, const Bytes& bytes) {
  const std::string path = dir + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first so that the file is closed even after a short write; it also reports
  // buffered data that could not be flushed.
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();

  // One object of 8400, and 5000 to be used twice. A limit of, say, 8000 for the whole file is
  // passed within the first, but in the pair only by the second object, at 10000 in total.
  std::vector<Vec> manyV;
  std::vector<Tri> manyF;
  Many(8400, manyV, manyF);
  std::vector<Vec> halfV;
  std::vector<Tri> halfF;
  Many(5000, halfV, halfF);

  const Bytes material = Chunk(0xAFFF, Chunk(0xA000, {'m', 0}));
  const Bytes faceChildren = Cat({Chunk(0x4130, {'m', 0, 1, 0, 0, 0}), Chunk(0x4150, {1, 0, 0, 0})});
  // The 0x4140 chunk lies between the vertex and face lists, and 0x4160 follows them, so a reader
  // has to step by chunk lengths to find the faces.
  const Bytes mapped = NamedObject(
      "mapped", Chunk(0x4100, Cat({VertexList(Quad), Chunk(0x4140, {0, 0}),
                                   FaceList({{0, 1, 2, 7}, {0, 2, 3, 7}}, faceChildren), Chunk(0x4160, Bytes(48, 0))})));
  Bytes truncated = Model(MeshObject("cut", Quad, {{0, 1, 2, 0}}));
  // The cut leaves 3 of the last face's 8 bytes, while every enclosing length still counts the
  // full size and so runs 5 bytes past the end.
  truncated.resize(truncated.size() - 5);
  Bytes shortLength = Model(MeshObject("short", Triangle, {{0, 1, 2, 0}}));
  // Byte 24 is the low byte of that length, after the id at 22 and 23. The length was 78 (6
  // header, 6 name, 66 mesh), so the higher bytes are already zero and this one write makes it 3.
  shortLength[24] = 3;  // the named object's length below its own header

  // In bad_indices, 3 is just past the three vertices and 65535 is the largest index, with a good
  // face last. main_only is written as raw bytes because Chunk would add a length.
  const struct {
    const char* name;
    Bytes bytes;
  } seeds[] = {
      {"two_objects.3ds", Model(Cat({MeshObject("a", Triangle, {{0, 1, 2, 0}}), material,
                                     MeshObject("b", Quad, {{0, 1, 2, 0}, {2, 3, 0, 0}})}))},
      {"skipped_chunks.3ds", Model(Cat({material, mapped}), Chunk(0xB000, Chunk(0xB00A, Bytes(10, 1))))},
      {"light_then_mesh.3ds", Model(Cat({NamedObject("lamp", Chunk(0x4600, Bytes(12, 0))),
                                         MeshObject("m", Triangle, {{0, 1, 2, 0}})}))},
      {"faces_before_vertices.3ds",
       Model(NamedObject("x", Chunk(0x4100, Cat({FaceList({{0, 1, 2, 0}}), VertexList(Triangle)}))))},
      {"over_capacity.3ds", Model(MeshObject("big", manyV, manyF))},
      {"capacity_across_objects.3ds", Model(Cat({MeshObject("p", halfV, halfF), MeshObject("q", halfV, halfF)}))},
      {"bad_indices.3ds", Model(MeshObject("bad", Triangle, {{0, 1, 3, 0}, {65535, 0, 1, 0}, {0, 1, 2, 0}}))},
      {"hostile_floats.3ds",
       Model(MeshObject("nan", {{nan, 0, 0}, {inf, -inf, 0}, {1e38f, -1e38f, 1e-45f}, {0, 0, 0}},
                        {{0, 1, 2, 0}, {1, 2, 3, 0}, {0, 2, 3, 0}}))},
      {"all_equal.3ds", Model(MeshObject("pt", {{2, 2, 2}, {2, 2, 2}, {2, 2, 2}}, {{0, 1, 2, 0}}))},
      {"empty_lists.3ds", Model(MeshObject("none", {}, {}))},
      {"truncated.3ds", truncated},
      {"short_length.3ds", shortLength},
      {"main_only.3ds", {0x4D, 0x4D}},
      {"main_header.3ds", Chunk(0x4D4D, {})},
  };
  // The first failure ends the run with 1; files already written stay in the directory.
  for (const auto& seed : seeds) {
    if (!Write(dir, seed.name, seed.bytes)) {
      std::fprintf(stderr, "make_seeds: cannot write %s/%s\n", dir.c_str(), seed.name);
      return 1;
    }
  }
  // The text and binary formats: a small model in every form the writers make, and hand-made edge cases.
  std::vector<kalvor::testing::FuzzSeed> others;
  const kalvor::MeshGeometry small = kalvor::testing::TorusGrid(4, 3);
  // Each suffix has to be different, as Write replaces a file of the same name.
  for (const kalvor::testing::ConvertedFile& file : kalvor::testing::WriteEveryForm(small)) {
    others.push_back({"torus" + file.suffix, file.bytes});
  }
  const auto text = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  // With four vertices read so far, -1 -2 -3 means 4, 3, 2. Index 9 does not exist, and the last
  // face uses vertex 5, whose x is nan.
  others.push_back({"polygons.obj", text("# c\nmtllib x.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\n"
                                          "g a\nf 1/1/1 2/1/1 3/1/1 4/1/1\nf -1 -2 -3\nf 1//1 9 2\nv nan 0 0\nf 5 1 2\n")});
  // The second face names vertex 7 of four and has an empty extra list. The edge row follows the
  // faces, so a reader must consume both lists of each face to stay in step.
  others.push_back({"lists.ply", text("ply\nformat ascii 1.0\nelement vertex 4\nproperty double x\nproperty short y\n"
                                       "property uchar z\nproperty float w\nelement face 2\nproperty list uchar int vertex_index\n"
                                       "property list ushort float extra\nelement edge 1\nproperty int a\nend_header\n"
                                       "0 0 0 1\n1 0 0 1\n1 1 0 1\n0 1 0 1\n4 0 1 2 3 1 0.5\n3 0 1 7 0\n5\n")});
  // One loop of four vertices, where STL facets have three.
  others.push_back({"loops.stl", text("solid s\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n"
                                       "vertex 1 1 0\nvertex 0 1 0\nendloop\nendfacet\nendsolid s\n")});
  for (const kalvor::testing::FuzzSeed& seed : others) {
    if (!Write(dir, seed.name.c_str(), seed.bytes)) {
      std::fprintf(stderr, "make_seeds: cannot write %s/%s\n", dir.c_str(), seed.name.c_str());
      return 1;
    }
  }
  for (const kalvor::testing::FuzzSeed& seed : kalvor::testing::GltfSeeds()) {
    if (!Write(dir, seed.name.c_str(), seed.bytes)) {
      std::fprintf(stderr, "make_seeds: cannot write %s/%s\n", dir.c_str(), seed.name.c_str());
      return 1;
    }
  }
  return 0;
}
