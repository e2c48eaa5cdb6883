// The model source: the format found from the content, the same square read from every text and binary form,
// and bad input refused with its format, line and cause, or cut with its counts.
#include "scene/model_source.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace kalvor {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

void PutF32(Bytes& b, float f, bool big = false) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(u >> (8 * (big ? 3 - i : i))));
}

// A unit square of two triangles in file axes, z = 0.
const float Corners[2][3][3] = {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 0, 0}, {1, 1, 0}, {0, 1, 0}}};

Bytes BinaryStl(const std::string& header) {
  Bytes b(header.begin(), header.end());
  b.resize(80, ' ');
  b.insert(b.end(), {2, 0, 0, 0});
  for (const auto& t : Corners) {
    for (int i = 0; i < 3; ++i) PutF32(b, i == 2 ? 1.0f : 0.0f);
    for (const auto& c : t) {
      for (float v : c) PutF32(b, v);
    }
    b.insert(b.end(), {0, 0});
  }
  return b;
}

const char* const AsciiStl =
    "solid sq\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n   vertex 1 1 0\n  endloop\n"
    " endfacet\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 1 0\n   vertex 0 1 0\n  endloop\n"
    " endfacet\nendsolid sq\n";
const char* const PlyHeader =
    "ply\nformat %s 1.0\ncomment a square\nelement vertex 4\nproperty %s x\nproperty %s y\nproperty %s z\n"
    "property uchar red\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n";

Bytes PlyFile(const char* format, const char* type) {
  char header[400];
  std::snprintf(header, sizeof header, PlyHeader, format, type, type, type);
  Bytes b = Text(header);
  const float v[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  if (std::strcmp(format, "ascii") == 0) {
    const Bytes body = Text("0 0 0 7\n1 0 0 7\n1 1.0 0 7\n0 1 +0 7\n4 0 1 2 3\n");
    b.insert(b.end(), body.begin(), body.end());
    return b;
  }
  const bool big = std::strcmp(format, "binary_big_endian") == 0;
  for (const auto& p : v) {
    for (float c : p) PutF32(b, c, big);
    b.push_back(7);
  }
  b.push_back(4);
  for (uint32_t i = 0; i < 4; ++i) {
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(i >> (8 * (big ? 3 - k : k))));
  }
  return b;
}

struct Read {
  bool ok;
  MeshGeometry geometry;
  MeshReadReport report;
  ModelReadError error;
};

Read ReadAs(const Bytes& bytes, const std::string& name, uint32_t capacity = 0) {
  Read r;
  ModelSourceOptions options;
  options.capacity = capacity;
  r.ok = ReadModel(bytes.data(), bytes.size(), name, options, r.geometry, r.report, r.error);
  return r;
}

// STL and PLY are Z up: file (x, y, z) is stored as (y, z, x), as for 3DS. OBJ is stored as it is.
TEST(ModelSource, EveryFormOfTheSquareGivesTheSameStore) {
  const std::vector<Float3> zUp = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}};
  const std::vector<Float3> yUp = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  const struct {
    const char* what;
    Bytes file;
    std::string name;
    ModelFormat format;
    const std::vector<Float3>* vertices;
  } cases[] = {
      // Many binary STL headers start with "solid": the size decides.
      {"binary STL", BinaryStl("solid but binary"), "sq.stl", ModelFormat::Stl, &zUp},
      {"binary STL, any name", BinaryStl("x"), "sq.bin", ModelFormat::Stl, &zUp},
      {"ASCII STL", Text(AsciiStl), "sq.stl", ModelFormat::Stl, &zUp},
      {"PLY ASCII", PlyFile("ascii", "float"), "sq.ply", ModelFormat::Ply, &zUp},
      {"PLY little endian", PlyFile("binary_little_endian", "float"), "sq.ply", ModelFormat::Ply, &zUp},
      {"PLY big endian", PlyFile("binary_big_endian", "float"), "sq", ModelFormat::Ply, &zUp},
      {"OBJ", Text("# c\nmtllib gone.mtl\no a\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\ng b\nf 1/1 2/1/1 3//1 4\n"),
       "sq.obj", ModelFormat::Obj, &yUp},
      {"OBJ, negative indices", Text("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf -4 -3 -2 -1\n"), "sq.txt",
       ModelFormat::Obj, &yUp},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DetectModelFormat(c.file.data(), c.file.size(), c.name), c.format);
    const Read r = ReadAs(c.file, c.name);
    ASSERT_TRUE(r.ok) << DescribeModelError(r.error);
    EXPECT_EQ(r.report.format, c.format);
    ASSERT_EQ(r.geometry.vertices.size(), 4u);  // STL's six corners welded into four vertices
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(std::memcmp(&r.geometry.vertices[i], &(*c.vertices)[i], sizeof(Float3)), 0) << i;
    }
    ASSERT_EQ(r.geometry.faces.size(), 2u);  // the quad fanned from its first corner
    EXPECT_EQ(r.geometry.faces[1].a, 0u);
    EXPECT_EQ(r.geometry.faces[1].b, 2u);
    EXPECT_EQ(r.geometry.faces[1].c, 3u);
    EXPECT_EQ(r.report.verticesFound, 4u);
    EXPECT_EQ(r.report.facesFound, 2u);
  }
}

// Welding past the table's first size: a binary STL whose first half names 3 x 1500 distinct corners (far more
// than its triangle count foresees, so the table grows several times) and whose second half names them again,
// backwards, as an ASCII STL of the same triangles does. Vertices come in order of first use, and every
// repeated corner finds its vertex; a last triangle's corners at -0 and +0 differ in their bits and stay apart.
TEST(ModelSource, WeldingKeepsFirstUseOrderAsTheTableGrows) {
  constexpr int Distinct = 1500;
  auto position = [](int k) {
    if (k >= 3 * Distinct) return std::array<float, 3>{0.5f, k == 3 * Distinct ? 0.0f : -0.0f, 0.0f};
    return std::array<float, 3>{static_cast<float>(k), 1.0f, static_cast<float>(k % 13) / 8};
  };
  std::vector<std::array<int, 3>> triangles;
  for (int t = 0; t < Distinct; ++t) triangles.push_back({3 * t, 3 * t + 1, 3 * t + 2});
  for (int t = Distinct - 1; t >= 0; --t) triangles.push_back({3 * t + 2, 3 * t, 3 * t + 1});
  triangles.push_back({3 * Distinct, 3 * Distinct + 1, 3 * Distinct});
  Bytes binary(80, ' ');
  const uint32_t count = static_cast<uint32_t>(triangles.size());
  for (int i = 0; i < 4; ++i) binary.push_back(static_cast<uint8_t>(count >> (8 * i)));
  std::string ascii = "solid w\n";
  for (const auto& t : triangles) {
    for (int i = 0; i < 3; ++i) PutF32(binary, 0.0f);
    ascii += "facet normal 0 0 0\nouter loop\n";
    for (int k : t) {
      for (float v : position(k)) PutF32(binary, v);
      char line[96];
      std::snprintf(line, sizeof line, "vertex %.9g %.9g %.9g\n", position(k)[0], position(k)[1], position(k)[2]);
      ascii += line;
    }
    binary.insert(binary.end(), {0, 0});
    ascii += "endloop\nendfacet\n";
  }
  ascii += "endsolid w\n";
  for (const Bytes& file : {binary, Text(ascii)}) {
    const Read r = ReadAs(file, "w.stl");
    ASSERT_TRUE(r.ok) << DescribeModelError(r.error);
    ASSERT_EQ(r.geometry.vertices.size(), size_t{3 * Distinct + 2});
    for (int k = 0; k < 3 * Distinct + 2; ++k) {
      const std::array<float, 3> p = position(k);
      const Float3 stored{p[1], p[2], p[0]};  // file (x, y, z) stored as (y, z, x)
      ASSERT_EQ(std::memcmp(&r.geometry.vertices[static_cast<size_t>(k)], &stored, sizeof(Float3)), 0) << k;
    }
    ASSERT_EQ(r.geometry.faces.size(), triangles.size());
    for (size_t f = 0; f < triangles.size(); ++f) {
      const FaceIndices& face = r.geometry.faces[f];
      ASSERT_EQ(face.a, static_cast<uint32_t>(triangles[f][0])) << f;
      ASSERT_EQ(face.b, static_cast<uint32_t>(triangles[f][1])) << f;
      ASSERT_EQ(face.c, static_cast<uint32_t>(triangles[f][2])) << f;
    }
  }
}

// Positions weld by their bits, NaN included: two triangles on one NaN corner give one vertex (removed with both
// faces), a NaN of another payload is a vertex of its own; the triangle on finite corners stays.
TEST(ModelSource, NonFiniteCornersWeldByTheirBitsAndAreRemovedWithTheirFaces) {
  const float nan = std::nanf("1"), otherNan = std::nanf("2"), inf = INFINITY;
  const float triangles[][3][3] = {{{0, 0, 0}, {1, 0, 0}, {nan, 0, 0}},
                                   {{nan, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                                   {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                                   {{otherNan, 0, 0}, {0, 0, inf}, {0, 1, 0}}};
  Bytes file(80, ' ');
  file.insert(file.end(), {4, 0, 0, 0});
  for (const auto& t : triangles) {
    for (int i = 0; i < 3; ++i) PutF32(file, 0.0f);
    for (const auto& c : t) {
      for (float v : c) PutF32(file, v);
    }
    file.insert(file.end(), {0, 0});
  }
  const Read r = ReadAs(file, "n.stl");
  ASSERT_TRUE(r.ok) << DescribeModelError(r.error);
  EXPECT_EQ(r.report.verticesFound, 6u);  // 0, x, NaN, y, the other NaN, infinity
  EXPECT_EQ(r.report.verticesNotFinite, 3u);
  EXPECT_EQ(r.report.facesOnNotFinite, 3u);
  ASSERT_EQ(r.geometry.vertices.size(), 3u);
  ASSERT_EQ(r.geometry.faces.size(), 1u);
  EXPECT_EQ(r.geometry.faces[0].a, 0u);
  EXPECT_EQ(r.geometry.faces[0].b, 1u);
  EXPECT_EQ(r.geometry.faces[0].c, 2u);
}

TEST(ModelSource, BadFilesNameFormatLineAndCause) {
  const struct {
    const char* what;
    Bytes file;
    std::string name;
    std::string message;
  } cases[] = {
      {"no format", Text("\x7f" "ELF and more"), "a.obj", "not a model file (it starts with 0x7F454C46)"},
      {"empty", {}, "a.3ds", "not a model file (it is empty)"},
      {"STL of neither form", Bytes(100, 1), "a.stl",
       "STL: neither binary (the header counts 16843009 triangles, which take 842150534 bytes; the file has 100) nor "
       "ASCII (it does not start with 'solid')"},
      {"ASCII STL number", Text("solid s\nfacet normal 0 0 1\nouter loop\nvertex 0 0,5 0\n"), "a.stl",
       "STL, line 4: '0,5' is not a number"},
      // 4 x 10^9 vertices are refused from the header, before anything of that size is allocated.
      {"PLY count past the bytes",
       Text("ply\nformat binary_little_endian 1.0\nelement vertex 4000000000\nproperty float x\nend_header\n"), "a.ply",
       "PLY, line 5: 4000000000 vertex entries need at least 16000000000 bytes; the file has 0 after its header"},
      {"PLY entries of no bytes",
       Text("ply\nformat binary_little_endian 1.0\nelement vertex 4000000000\nend_header\n"), "a.ply",
       "PLY, line 4: element 'vertex' has entries but no property"},
      {"PLY header", Text("ply\nformat ascii 1.0\nelement vertex 1\nproperty quad x\nend_header\n0\n"), "a.ply",
       "PLY, line 4: unknown property type 'quad'"},
      {"PLY body ends early",
       Text("ply\nformat ascii 1.0\nelement vertex 2\nproperty float x\nend_header\n1\n\n\n"), "a.ply",
       "PLY, line 8: the file ends inside element 'vertex'"},
      {"OBJ coordinate", Text("v 0 0 0\nv 1 0 0\nv 0 1 x\nf 1 2 3\n"), "a.obj", "OBJ, line 3: 'x' is not a coordinate"},
      {"OBJ index", Text("v 0 0 0\nf 1 two 3\n"), "a.obj", "OBJ, line 2: 'two' is not a vertex index"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Read r = ReadAs(c.file, c.name);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(DescribeModelError(r.error), c.message);
  }
}

// Faces naming no vertex are dropped; a vertex that is not finite is removed with its faces before the fit, the
// later vertices moving up; both are counted.
TEST(ModelSource, OutOfRangeFacesAndNonFiniteVerticesAreDroppedAndCounted) {
  const Read r = ReadAs(Text("v 0 0 0\nv 1 0 0\nv nan 0 0\nv 0 1 0\nv 1 inf 0\nf 1 2 4\nf 1 2 3\nf 1 2 9\nf 0 1 2\n"
                             "f 2 4 1\nf 5 1 2\n"),
                        "a.obj");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.report.verticesFound, 5u);
  EXPECT_EQ(r.report.facesFound, 6u);
  EXPECT_EQ(r.report.facesOutOfRange, 2u);
  EXPECT_EQ(r.report.verticesNotFinite, 2u);
  EXPECT_EQ(r.report.facesOnNotFinite, 2u);
  ASSERT_EQ(r.geometry.vertices.size(), 3u);
  EXPECT_EQ(r.geometry.vertices[2].y, 1.0f);
  ASSERT_EQ(r.geometry.faces.size(), 2u);
  EXPECT_EQ(r.geometry.faces[0].c, 2u);  // vertex 4 of the file is now the third
  EXPECT_EQ(r.geometry.faces[1].a, 1u);
}

// --capacity cuts every format by the 3DS rule: the first vertices, and of the first faces those on them.
TEST(ModelSource, TheCapacityCutsEveryFormatByTheStoreRule) {
  std::string obj;
  for (int i = 0; i < 9000; ++i) obj += "v " + std::to_string(i) + " 0 0\n";
  for (int i = 0; i < 8998; ++i) obj += "f " + std::to_string(8998 - i) + " " + std::to_string(8999 - i) + " 9000\n";
  const Read whole = ReadAs(Text(obj), "a.obj");
  ASSERT_TRUE(whole.ok);
  EXPECT_EQ(whole.geometry.vertices.size(), 9000u);
  EXPECT_FALSE(whole.report.storeFull);
  const Read cut = ReadAs(Text(obj), "a.obj", 8333);
  ASSERT_TRUE(cut.ok);
  EXPECT_TRUE(cut.report.storeFull);
  EXPECT_EQ(cut.report.capacity, 8333u);
  EXPECT_EQ(cut.geometry.vertices.size(), 8333u);
  EXPECT_EQ(cut.geometry.faces.size(), 0u);  // every face names vertex 9000
}

}  // namespace
}  // namespace kalvor
