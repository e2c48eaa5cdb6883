/*
 * Writes one indexed mesh as OBJ, PLY or STL bytes and generates a torus of any size to feed them.
 * OBJ keeps the store's axes, while PLY and STL positions pass through ZUp first. Text and binary
 * forms share the small Put helpers, which append to the growing byte vector. Face indices are
 * used as given, so they must lie within the vertex list.
 */
#include "support/mesh_writers.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace kalvor::testing {

namespace {

void PutText(Bytes& b, const char* text) { b.insert(b.end(), text, text + std::strlen(text)); }

// The loop picks the byte to send: 0x01020304 goes out as 04 03 02 01, or as 01 02 03 04 when big
// is set.
void Put32(Bytes& b, uint32_t v, bool big = false) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * (big ? 3 - i : i))));
}

void PutFloat(Bytes& b, float f, bool big = false) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  Put32(b, bits, big);
}

// The file position of a store vertex in a Z-up format (the inverse of file (x, y, z) -> store (y, z, x)).
Float3 ZUp(const Float3& v) { return Float3{v.z, v.x, v.y}; }

// Nine significant digits let a reader recover the exact float, so text and binary forms carry
// equal positions.
void PutXyz(Bytes& b, const char* prefix, const Float3& v) {
  char text[96];
  std::snprintf(text, sizeof text, "%s%.9g %.9g %.9g\n", prefix, static_cast<double>(v.x), static_cast<double>(v.y),
                static_cast<double>(v.z));
  PutText(b, text);
}

}  // namespace

Bytes WriteObj(const MeshGeometry& mesh) {
  Bytes b;
  PutText(b, "# written by make_samples\no model\n");
  for (const Float3& v : mesh.vertices) PutXyz(b, "v ", v);
  char text[80];
  for (const FaceIndices& f : mesh.faces) {
    // OBJ counts vertices from 1, hence the added one.
    std::snprintf(text, sizeof text, "f %u %u %u\n", f.a + 1, f.b + 1, f.c + 1);
    PutText(b, text);
  }
  return b;
}

Bytes WritePly(const MeshGeometry& mesh, PlyEncoding encoding) {
  static const char* const names[] = {"ascii", "binary_little_endian", "binary_big_endian"};
  char header[400];
  std::snprintf(header, sizeof header,
                "ply\nformat %s 1.0\ncomment written by make_samples\nelement vertex %zu\nproperty float x\n"
                "property float y\nproperty float z\nelement face %zu\nproperty list uchar uint vertex_indices\n"
                "end_header\n",
                names[static_cast<int>(encoding)], mesh.vertices.size(), mesh.faces.size());
  Bytes b;
  PutText(b, header);
  const bool big = encoding == PlyEncoding::BigEndian;
  for (const Float3& v : mesh.vertices) {
    const Float3 p = ZUp(v);
    if (encoding == PlyEncoding::Ascii) {
      PutXyz(b, "", p);
    } else {
      PutFloat(b, p.x, big);
      PutFloat(b, p.y, big);
      PutFloat(b, p.z, big);
    }
  }
  char text[80];
  for (const FaceIndices& f : mesh.faces) {
    if (encoding == PlyEncoding::Ascii) {
      std::snprintf(text, sizeof text, "3 %u %u %u\n", f.a, f.b, f.c);
      PutText(b, text);
    } else {
      // The header declares a one-byte count before the 32-bit indices, and a byte has no byte
      // order to swap.
      b.push_back(3);
      for (uint32_t i : {f.a, f.b, f.c}) Put32(b, i, big);
    }
  }
  return b;
}

Bytes WriteBinaryStl(const MeshGeometry& mesh) {
  Bytes b;
  PutText(b, "binary STL written by make_samples");
  // The header is exactly 80 bytes, with the face count right behind it. Its text must not begin
  // with "solid", which marks the ASCII form.
  b.resize(80, ' ');
  Put32(b, static_cast<uint32_t>(mesh.faces.size()));
  for (const FaceIndices& f : mesh.faces) {
    for (int i = 0; i < 3; ++i) PutFloat(b, 0.0f);  // the facet normal, which readers recompute
    for (uint32_t i : {f.a, f.b, f.c}) {
      const Float3 p = ZUp(mesh.vertices[i]);
      PutFloat(b, p.x);
      PutFloat(b, p.y);
      PutFloat(b, p.z);
    }
    // Two attribute bytes complete the 50-byte facet, so 12 faces make 84 + 600 = 684 bytes.
    b.push_back(0);
    b.push_back(0);
  }
  return b;
}

Bytes WriteAsciiStl(const MeshGeometry& mesh) {
  Bytes b;
  PutText(b, "solid model\n");
  for (const FaceIndices& f : mesh.faces) {
    PutText(b, " facet normal 0 0 0\n  outer loop\n");
    for (uint32_t i : {f.a, f.b, f.c}) PutXyz(b, "   vertex ", ZUp(mesh.vertices[i]));
    PutText(b, "  endloop\n endfacet\n");
  }
  PutText(b, "endsolid model\n");
  return b;
}

// The suffixes differ, so all six files can share one base name.
std::vector<ConvertedFile> WriteEveryForm(const MeshGeometry& mesh) {
  return {{".obj", WriteObj(mesh)},
          {"_ascii.ply", WritePly(mesh, PlyEncoding::Ascii)},
          {"_le.ply", WritePly(mesh, PlyEncoding::LittleEndian)},
          {"_be.ply", WritePly(mesh, PlyEncoding::BigEndian)},
          {"_binary.stl", WriteBinaryStl(mesh)},
          {"_ascii.stl", WriteAsciiStl(mesh)}};
}

MeshGeometry TorusGrid(uint32_t around, uint32_t across) {
  MeshGeometry g;
  const double pi = 3.14159265358979323846;
  for (uint32_t i = 0; i < around; ++i) {
    const double a = 2.0 * pi * i / around;
    for (uint32_t j = 0; j < across; ++j) {
      const double b = 2.0 * pi * j / across;
      const double r = 3.0 + std::cos(b);
      g.vertices.push_back(Float3{static_cast<float>(r * std::cos(a)), static_cast<float>(std::sin(b)),
                                  static_cast<float>(r * std::sin(a))});
    }
  }
  for (uint32_t i = 0; i < around; ++i) {
    for (uint32_t j = 0; j < across; ++j) {
      // Vertex (i, j) has index i * across + j, and the modulo closes both rings. With around 4
      // and across 3, the last cell has p = 11, q = 9, r = 2 and s = 0. Its two triangles share
      // the diagonal from p to s.
      const uint32_t p = i * across + j, q = i * across + (j + 1) % across;
      const uint32_t r = ((i + 1) % around) * across + j, s = ((i + 1) % around) * across + (j + 1) % across;
      g.faces.push_back(FaceIndices{p, r, s});
      g.faces.push_back(FaceIndices{p, s, q});
    }
  }
  return g;
}

}  // namespace kalvor::testing
