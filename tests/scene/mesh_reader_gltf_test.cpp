/*
 * Checks ReadGltfMesh from outside: the tests write small glTF documents, hand them to the reader
 * as bytes and compare the positions, triangles, counts and error text that come back. Doc
 * collects a buffer together with the JSON that describes it, OneNode supplies the shortest scene
 * around one primitive, and Folder plays the directory beside the model while noting which names
 * were requested. ReadText and ReadDoc join these pieces, and Triangles and Flat turn a result
 * into plain vectors that compare with ==. Views and accessors have to be added before Doc::Json
 * is called, because it writes the buffer length and both lists as they stand at that moment. The
 * last test uses the 3DS reader as its reference instead of values written by hand.
 */
#include "scene/mesh_reader_gltf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "scene/mesh_reader_3ds.h"
#include "support/gltf_writer.h"
#include "support/model_writer.h"

namespace kalvor {
namespace {

using testing::Bytes;

// A small model written by the test: buffer views and accessors over one buffer ("data.bin" beside the
// model), and whatever meshes, nodes and scenes the test names in JSON.
struct Doc {
  // The one buffer that the views point into. Its final size becomes the buffer's byteLength in
  // Json.
  Bytes bin;
  // Finished JSON objects as text. An entry's position in its list is the index by which the rest
  // of the document refers to it, so entries are appended and not reordered.
  std::vector<std::string> views, accessors;

  // Appends the data to the buffer and returns the index of a new view over it. Padding to a
  // multiple of four comes first, so a view that follows nine one-byte indices at offset 60 starts
  // at 72, not 69. The padding lies outside both views' lengths. A stride of 0 leaves byteStride
  // out, which in glTF means tightly packed elements.
  int View(const Bytes& data, int stride = 0) {
    while (bin.size() % 4 != 0) bin.push_back(0);
    // The offset is the buffer's size before the data goes in; with the insert below done first,
    // the view would start at the end of its own bytes.
    views.push_back("{\"buffer\":0,\"byteOffset\":" + std::to_string(bin.size()) + ",\"byteLength\":" +
                    std::to_string(data.size()) + (stride ? ",\"byteStride\":" + std::to_string(stride) : "") + "}");
    bin.insert(bin.end(), data.begin(), data.end());
    return static_cast<int>(views.size()) - 1;
  }
  // Takes the accessor's fields without the braces, so that a test can write unusual ones: no
  // buffer view, a sparse part, normalized integers.
  int Accessor(const std::string& fields) {
    accessors.push_back("{" + fields + "}");
    return static_cast<int>(accessors.size()) - 1;
  }
  // Three floats make one vertex, so FiveVertices becomes 60 bytes with a count of 5. 5126 is
  // glTF's code for 32-bit floats.
  int Positions(const std::vector<float>& xyz) {
    Bytes data;
    for (float v : xyz) testing::PutF32(data, v);
    return Accessor("\"bufferView\":" + std::to_string(View(data)) + ",\"componentType\":5126,\"count\":" +
                    std::to_string(xyz.size() / 3) + ",\"type\":\"VEC3\"");
  }
  // Writes each value at the width its component type asks for: one byte for 5121, two for 5123
  // and four for anything else, which here is 5125. Values are cut to that width, so they have to
  // fit it.
  int Indices(int componentType, const std::vector<uint32_t>& values) {
    Bytes data;
    for (uint32_t v : values) {
      if (componentType == 5121) data.push_back(static_cast<uint8_t>(v));
      else if (componentType == 5123) testing::PutU16(data, static_cast<uint16_t>(v));
      else testing::PutU32(data, v);
    }
    return Accessor("\"bufferView\":" + std::to_string(View(data)) + ",\"componentType\":" +
                    std::to_string(componentType) + ",\"count\":" + std::to_string(values.size()) +
                    ",\"type\":\"SCALAR\"");
  }
  // The comma goes before each item but the first, so an empty list gives an empty string and Json
  // writes a valid empty array.
  static std::string Join(const std::vector<std::string>& items) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
    return out;
  }
  // The whole document; `rest` holds the meshes, nodes and scenes (and anything else) as JSON members.
  std::string Json(const std::string& rest, const std::string& uri = "data.bin") const {
    // The uri goes into the JSON text unescaped, so a caller that wants a backslash in it must
    // pass the JSON escape itself.
    return "{\"asset\":{\"version\":\"2.0\"},\"buffers\":[{\"uri\":\"" + uri + "\",\"byteLength\":" +
           std::to_string(bin.size()) + "}],\"bufferViews\":[" + Join(views) + "],\"accessors\":[" +
           Join(accessors) + "]" + (rest.empty() ? "" : "," + rest) + "}";
  }
};

// One mesh of one primitive, one node with `nodeFields`, one scene.
std::string OneNode(int positions, int indices, int mode = 4, const std::string& nodeFields = "") {
  // A negative `indices` leaves the member out, and the primitive then takes its corners from the
  // vertices in order. `nodeFields` follows the mesh member, so it is given without a leading
  // comma.
  return "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":" + std::to_string(positions) + "}" +
         (indices >= 0 ? ",\"indices\":" + std::to_string(indices) : "") + ",\"mode\":" + std::to_string(mode) +
         "}]}],\"nodes\":[{\"mesh\":0" + (nodeFields.empty() ? "" : "," + nodeFields) +
         "}],\"scenes\":[{\"nodes\":[0]}],\"scene\":0";
}

// The files beside the model, and the names the reader asked for.
struct Folder {
  // Keyed by the exact name the reader asks for, after any decoding it does, so a file with a
  // space in its name is stored with the space.
  std::map<std::string, Bytes> files;
  // Names in the order of the requests, including those that are not found.
  std::vector<std::string> asked;
  // The returned function keeps a pointer to this Folder, so the Folder has to stay in place for
  // as long as the reader may call it.
  SiblingFileReader Reader() {
    return [this](const std::string& name, std::vector<uint8_t>& bytes, std::string& cause) {
      // Noted before the lookup, so that a failed request leaves its trace too.
      asked.push_back(name);
      auto found = files.find(name);
      if (found == files.end()) {
        // The reader puts this cause in brackets in its own message, which the test of buffer
        // addresses compares.
        cause = "no such file";
        return false;
      }
      bytes = found->second;
      return true;
    };
  }
};

// The default cap of 16,777,216 is far above what these small models hold, so a test that does not
// pass a cap gets its mesh uncut.
GltfReadResult ReadText(const std::string& json, Folder& folder, uint32_t cap = 1u << 24) {
  return ReadGltfMesh(reinterpret_cast<const uint8_t*>(json.data()), json.size(), folder.Reader(), cap);
}

// For tests that do not look at the folder: the document's buffer is placed under the default name
// that Json writes, and the folder is gone once the read returns.
GltfReadResult ReadDoc(const Doc& doc, const std::string& rest, uint32_t cap = 1u << 24) {
  Folder folder;
  folder.files["data.bin"] = doc.bin;
  return ReadText(doc.Json(rest), folder, cap);
}

// Keeps the order of the triangles and of the corners within each one, so a comparison also
// notices a turned or rotated triangle.
std::vector<std::array<uint32_t, 3>> Triangles(const GltfReadResult& r) {
  std::vector<std::array<uint32_t, 3>> out;
  for (const GltfTriangle& t : r.triangles) out.push_back({t.a, t.b, t.c});
  return out;
}

// Three floats a vertex. Comparing these vectors treats 0 and -0 as equal, so a test that cares
// about the sign of zero has to look at the bits.
std::vector<float> Flat(const GltfReadResult& r) {
  std::vector<float> out;
  for (const Float3& p : r.positions) out.insert(out.end(), {p.x, p.y, p.z});
  return out;
}

// The corners (0,0,0), (1,0,0), (0,1,0), (1,1,0) and (2,0,0). Five is not a multiple of three, so
// a plain triangle list leaves two corners over, while a strip or a fan uses them all.
const std::vector<float> FiveVertices = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 2, 0, 0};

// Without indices the corners are simply 0 to 4. In the strip the second triangle would be 1, 2, 3
// and comes out as 2, 1, 3, which keeps its facing the same as its neighbours'. The fan's
// triangles are written with the shared corner last.
TEST(GltfReader, PrimitiveModesLayTrianglesAsTheFileSays) {
  struct Case {
    int mode;
    std::vector<std::array<uint32_t, 3>> triangles;
    uint32_t skipped;
  } cases[] = {
      {4, {{0, 1, 2}}, 0},                       // triangles: the fifth corner's pair is incomplete
      {5, {{0, 1, 2}, {2, 1, 3}, {2, 3, 4}}, 0},  // strip: every second triangle turned
      {6, {{1, 2, 0}, {2, 3, 0}, {3, 4, 0}}, 0},  // fan around the first corner
      {0, {}, 1},                                 // points
      {1, {}, 1},                                 // lines
      {3, {}, 1},                                 // line strip
  };
  for (const Case& c : cases) {
    Doc doc;
    const int positions = doc.Positions(FiveVertices);
    const GltfReadResult r = ReadDoc(doc, OneNode(positions, -1, c.mode));
    ASSERT_EQ(r.error, "") << "mode " << c.mode;
    EXPECT_EQ(Triangles(r), c.triangles) << "mode " << c.mode;
    EXPECT_EQ(r.counts.trianglesFound, c.triangles.size()) << "mode " << c.mode;
    EXPECT_EQ(r.counts.primitivesSkipped, c.skipped) << "mode " << c.mode;
    // A skipped primitive leaves no vertices behind either, so points and lines do not use up room
    // under the cap.
    EXPECT_EQ(r.positions.size(), c.skipped ? 0u : 5u) << "mode " << c.mode;
  }
}

// The same nine indices are read at each of the three widths. A triangle with a bad index is
// dropped whole, and the ones after it are still read.
TEST(GltfReader, IndexTypesAndIndicesOutOfRange) {
  for (int type : {5121, 5123, 5125}) {
    Doc doc;
    const int positions = doc.Positions(FiveVertices);
    // The second triangle names vertex 5 of five: dropped and counted.
    const int indices = doc.Indices(type, {4, 3, 2, 0, 1, 5, 2, 1, 0});
    const GltfReadResult r = ReadDoc(doc, OneNode(positions, indices));
    ASSERT_EQ(r.error, "") << type;
    EXPECT_EQ(Triangles(r), (std::vector<std::array<uint32_t, 3>>{{4, 3, 2}, {2, 1, 0}})) << type;
    EXPECT_EQ(r.counts.trianglesOutOfRange, 1u) << type;
    // Found counts what the file holds, the dropped triangle included: two kept and one out of
    // range make three.
    EXPECT_EQ(r.counts.trianglesFound, 3u) << type;
  }
  // An indexed strip takes its corners through the indices.
  Doc doc;
  const int positions = doc.Positions(FiveVertices);
  // The strip rule works on places in the index list, not on vertex numbers: the second triangle
  // takes places 2, 1, 3, which hold the vertices 2, 3, 1.
  const int indices = doc.Indices(5123, {4, 3, 2, 1});
  const GltfReadResult r = ReadDoc(doc, OneNode(positions, indices, 5));
  EXPECT_EQ(Triangles(r), (std::vector<std::array<uint32_t, 3>>{{4, 3, 2}, {2, 3, 1}}));
}

// For the combined case, (1, 2, 3) is scaled to (2, 4, 6), half a turn about Z makes it (-2, -4,
// 6), and the move by one gives (-1, -4, 6). Another order would give other numbers. The matrix is
// stored column by column: 1 * (0,1,0) + 2 * (-1,0,0) + 3 * (0,0,1) is (-2, 1, 3), and adding (5,
// 6, 7) gives (3, 7, 10).
TEST(GltfReader, NodeTransformsApplyMatrixOrTranslationRotationScale) {
  struct Case {
    const char* node;
    std::vector<float> expected;  // of the vertex (1, 2, 3)
  } cases[] = {
      {"", {1, 2, 3}},
      {"\"translation\":[10,20,30]", {11, 22, 33}},
      {"\"scale\":[2,-1,0.5]", {2, -2, 1.5f}},
      {"\"rotation\":[0,1,0,0]", {-1, 2, -3}},                                    // half a turn about Y
      {"\"translation\":[1,0,0],\"rotation\":[0,0,1,0],\"scale\":[2,2,2]", {-1, -4, 6}},  // T * R * S
      {"\"matrix\":[0,1,0,0, -1,0,0,0, 0,0,1,0, 5,6,7,1]", {3, 7, 10}},            // a quarter turn about Z, moved
      // A matrix wins over the other fields.
      {"\"matrix\":[1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1],\"translation\":[9,9,9]", {1, 2, 3}},
  };
  for (const Case& c : cases) {
    Doc doc;
    // The two vertices at the origin only complete a triangle; the first vertex alone is compared.
    const int positions = doc.Positions({1, 2, 3, 0, 0, 0, 0, 0, 0});
    const GltfReadResult r = ReadDoc(doc, OneNode(positions, -1, 4, c.node));
    ASSERT_EQ(r.error, "") << c.node;
    const std::vector<float> flat = Flat(r);
    // Compared exactly, without a tolerance, which works because the inputs and results of these
    // cases are exact in binary floating point.
    EXPECT_EQ(std::vector<float>(flat.begin(), flat.begin() + 3), c.expected) << c.node;
  }
}

// The child's own transform applies first: (1, 0, -0) doubles to (2, 0, -0) and is then moved to y
// = 10. In the other order y would be 20. Vertices 0 to 2 belong to node 1, reached through root
// 0, and 3 to 5 to node 2.
TEST(GltfReader, ChildTransformsComposeWithTheParentsAndIdentityKeepsNegativeZero) {
  Doc doc;
  const int positions = doc.Positions({1, 0, -0.0f, 0, 0, 0, 0, 0, 0});
  // Node 0 (root) moves by (0, 10, 0) and holds node 1, which doubles; node 2 is a root with no transform.
  const std::string rest =
      "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":" + std::to_string(positions) +
      "}}]}],\"nodes\":[{\"translation\":[0,10,0],\"children\":[1]},{\"mesh\":0,\"scale\":[2,2,2]},{\"mesh\":0}],"
      "\"scenes\":[{\"nodes\":[0,2]}]";
  const GltfReadResult r = ReadDoc(doc, rest);
  ASSERT_EQ(r.error, "");
  ASSERT_EQ(r.positions.size(), 6u);  // the mesh once per node that uses it
  EXPECT_EQ(r.positions[0].x, 2);
  EXPECT_EQ(r.positions[0].y, 10);
  EXPECT_EQ(r.positions[1].y, 10);
  // Running the vertex through an identity matrix would add zeros to it, and -0 + 0 is +0, so the
  // sign survives only if such a node's positions are copied as they are.
  EXPECT_TRUE(std::signbit(r.positions[3].z)) << "an untransformed node stores its positions unchanged";
  EXPECT_EQ(Triangles(r), (std::vector<std::array<uint32_t, 3>>{{0, 1, 2}, {3, 4, 5}}));
}

// A transform with a negative determinant turns each triangle inside out, and the reader answers
// by exchanging the second and third corners. Two negative scales cancel out, as in (-1)(-1)(1) =
// 1, so the order stays; three give -1 and it changes. The last case has the determinant -2, since
// the rotation contributes 1.
TEST(GltfReader, MirroringTransformsKeepTheFacesOutward) {
  struct Case {
    const char* node;
    std::array<uint32_t, 3> triangle;
  } cases[] = {
      {"\"scale\":[-1,1,1]", {0, 2, 1}},
      {"\"scale\":[-1,-1,1]", {0, 1, 2}},  // half a turn, not a mirror
      {"\"scale\":[-1,-1,-1]", {0, 2, 1}},
      {"\"matrix\":[1,0,0,0, 0,0,1,0, 0,1,0,0, 0,0,0,1]", {0, 2, 1}},  // y and z exchanged
      {"\"rotation\":[0,0,1,0],\"scale\":[1,1,-2]", {0, 2, 1}},
  };
  for (const Case& c : cases) {
    Doc doc;
    const int positions = doc.Positions({0, 0, 0, 1, 0, 0, 0, 1, 0});
    const GltfReadResult r = ReadDoc(doc, OneNode(positions, -1, 4, c.node));
    ASSERT_EQ(r.error, "") << c.node;
    EXPECT_EQ(Triangles(r), (std::vector<std::array<uint32_t, 3>>{c.triangle})) << c.node;
  }
}

// Being named by a scene counts like having a parent, so a node that is both a child and a scene
// root, or is listed twice as a root, is refused. In the second case node 1 is held by both 0 and
// 2, which is reported as two parents even though 1 and 2 also form a loop. The loop between nodes
// 1 and 2 in the sixth case is an error although the scene never reaches it.
TEST(GltfReader, NodeGraphFaultsAreErrors) {
  struct Case {
    const char* nodes;
    const char* scenes;
    const char* error;
  } cases[] = {
      {"[{\"children\":[1]},{\"children\":[0],\"mesh\":0}]", "[{\"nodes\":[0]}]", "cycle through node 0"},
      {"[{\"children\":[1]},{\"children\":[2]},{\"children\":[1],\"mesh\":0}]", "[{\"nodes\":[0]}]", "two parents"},
      {"[{\"children\":[2]},{\"children\":[2]},{\"mesh\":0}]", "[{\"nodes\":[0,1]}]", "node 2 has two parents"},
      {"[{\"children\":[1]},{\"mesh\":0}]", "[{\"nodes\":[0,1]}]", "node 1 has two parents"},
      {"[{\"mesh\":0}]", "[{\"nodes\":[0,0]}]", "node 0 has two parents"},
      {"[{\"mesh\":0},{\"children\":[2]},{\"children\":[1]}]", "[{\"nodes\":[0]}]", "cycle"},
      {"[{\"children\":[0],\"mesh\":0}]", "[{\"nodes\":[0]}]", "cycle"},
      {"[{\"children\":[7]}]", "[{\"nodes\":[0]}]", "child node 7 that does not exist"},
      {"[{\"mesh\":3}]", "[{\"nodes\":[0]}]", "mesh 3 that does not exist"},
      {"[{\"mesh\":0}]", "[{\"nodes\":[4]}]", "node 4 that does not exist"},
      {"[{\"mesh\":0,\"rotation\":[0,0,1]}]", "[{\"nodes\":[0]}]", "a rotation needs 4 numbers"},
      {"[{\"mesh\":0,\"matrix\":[1,0,0,0]}]", "[{\"nodes\":[0]}]", "a matrix needs 16 numbers"},
  };
  for (const Case& c : cases) {
    Doc doc;
    const int positions = doc.Positions(FiveVertices);
    const std::string rest = "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":" +
                             std::to_string(positions) + "}}]}],\"nodes\":" + c.nodes + ",\"scenes\":" + c.scenes;
    const GltfReadResult r = ReadDoc(doc, rest);
    EXPECT_NE(r.error.find(c.error), std::string::npos) << c.nodes << " " << c.scenes << ": " << r.error;
    // An error leaves no partial mesh behind, so a caller cannot mistake half a model for a whole
    // one.
    EXPECT_TRUE(r.positions.empty() && r.triangles.empty());
  }
}

// The two nodes share one mesh and differ by a move of 5 along x, so the first vertex tells which
// node was expanded first.
TEST(GltfReader, SceneChoice) {
  Doc doc;
  const int positions = doc.Positions(FiveVertices);
  const std::string mesh =
      "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":" + std::to_string(positions) + "}}]}],";
  const std::string nodes = "\"nodes\":[{\"mesh\":0},{\"mesh\":0,\"translation\":[5,0,0]}],";
  struct Case {
    const char* scenes;
    float firstX;  // 0 from node 0, 5 from node 1
    size_t vertices;
  } cases[] = {
      {"\"scenes\":[{\"nodes\":[0]},{\"nodes\":[1]}],\"scene\":1", 5, 5},  // the default scene
      {"\"scenes\":[{\"nodes\":[1]},{\"nodes\":[0]}]", 5, 5},              // none named: the first
      {"\"scenes\":[{\"nodes\":[1,0]}]", 5, 10},                           // its nodes in their order
  };
  for (const Case& c : cases) {
    const GltfReadResult r = ReadDoc(doc, mesh + nodes + c.scenes);
    ASSERT_EQ(r.error, "") << c.scenes;
    ASSERT_EQ(r.positions.size(), c.vertices) << c.scenes;
    EXPECT_EQ(r.positions[0].x, c.firstX) << c.scenes;
  }
  // No scene at all: every parentless node.
  const GltfReadResult none = ReadDoc(doc, mesh + "\"nodes\":[{\"mesh\":0,\"children\":[1]},{\"mesh\":0}]");
  // Node 0 is the only root and brings its child along: five vertices each, ten in all. If node 1
  // were also started as a root there would be fifteen.
  ASSERT_EQ(none.error, "");
  EXPECT_EQ(none.positions.size(), 10u);
  // A scene index beyond the list is an error; the reader does not fall back to the first scene.
  const GltfReadResult missing = ReadDoc(doc, mesh + nodes + "\"scenes\":[{\"nodes\":[0]}],\"scene\":3");
  EXPECT_NE(missing.error.find("scene 3"), std::string::npos) << missing.error;
}

// 3,000,000 vertices make 1,000,000 triangles, and 1000 nodes make that 1,000,000,000 triangles on
// 3,000,000,000 vertices. The vertex total still fits in 32 unsigned bits but not in 31.
TEST(GltfReader, InstancesAreCountedAgainstTheCapBeforeTheyAreExpanded) {
  // A mesh of a million triangles (positions without a buffer view are zeros) used by 1000 nodes: a billion
  // instanced triangles, counted whole; only what the cap keeps is expanded.
  Doc doc;
  // Four bytes that the accessor does not use. They keep the buffer's byteLength above 0, which
  // the reader would refuse.
  doc.View(Bytes(4, 0));
  const int positions = doc.Accessor("\"componentType\":5126,\"count\":3000000,\"type\":\"VEC3\"");
  std::string nodes, roots;
  for (int n = 0; n < 1000; ++n) {
    nodes += std::string(n ? "," : "") + "{\"mesh\":0,\"translation\":[" + std::to_string(n) + ",0,0]}";
    roots += std::string(n ? "," : "") + std::to_string(n);
  }
  const std::string rest = "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":" + std::to_string(positions) +
                           "}}]}],\"nodes\":[" + nodes + "],\"scenes\":[{\"nodes\":[" + roots + "]}]";
  const GltfReadResult r = ReadDoc(doc, rest, 100);
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.counts.trianglesFound, 1000000000u);
  EXPECT_EQ(r.counts.verticesFound, 3000000000u);
  EXPECT_TRUE(r.counts.cut);
  EXPECT_EQ(r.positions.size(), 100u);
  // Triangle 32 uses vertices 96 to 98 and is the last to fit. Triangle 33 needs 99, 100 and 101,
  // so vertex 99 is kept without a triangle.
  EXPECT_EQ(r.triangles.size(), 33u);  // of the first 100 triangles, those on the first 100 vertices
}

// The cap limits the vertices kept and the triangles read separately, and a triangle read is then
// dropped if one of its corners was not kept. Each instance has five vertices and four triangles,
// and the second instance's indices are raised by 5, so 0, 1, 2 becomes 5, 6, 7.
TEST(GltfReader, TheCapKeepsTheFirstVerticesAndTheTrianglesOnThem) {
  Doc doc;
  const int positions = doc.Positions(FiveVertices);
  const int indices = doc.Indices(5123, {0, 1, 2, 2, 3, 4, 0, 2, 3, 1, 0, 2});
  const std::string rest =
      "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":" + std::to_string(positions) + "},\"indices\":" +
      std::to_string(indices) + "}]}],\"nodes\":[{\"mesh\":0},{\"mesh\":0}],\"scenes\":[{\"nodes\":[0,1]}]";
  struct Case {
    uint32_t cap;
    size_t vertices;
    std::vector<std::array<uint32_t, 3>> triangles;
  } cases[] = {
      {100, 10, {{0, 1, 2}, {2, 3, 4}, {0, 2, 3}, {1, 0, 2}, {5, 6, 7}, {7, 8, 9}, {5, 7, 8}, {6, 5, 7}}},
      {4, 4, {{0, 1, 2}, {0, 2, 3}, {1, 0, 2}}},          // four triangles read, the one on vertex 4 dropped
      // Seven vertices kept (0 to 6), seven triangles read: none of the second instance's first three lies
      // wholly on vertices 5 and 6.
      {7, 7, {{0, 1, 2}, {2, 3, 4}, {0, 2, 3}, {1, 0, 2}}},
  };
  for (const Case& c : cases) {
    const GltfReadResult r = ReadDoc(doc, rest, c.cap);
    ASSERT_EQ(r.error, "") << c.cap;
    EXPECT_EQ(r.positions.size(), c.vertices) << c.cap;
    EXPECT_EQ(Triangles(r), c.triangles) << c.cap;
    // The whole scene has ten vertices and eight triangles, so of these caps only 100 leaves it
    // uncut.
    EXPECT_EQ(r.counts.cut, c.cap < 10) << c.cap;
    // The total does not depend on the cap: two instances of four triangles.
    EXPECT_EQ(r.counts.trianglesFound, 8u);
  }
}

// Normalized integers are divided by the largest value of their type: 51 / 255 and 13107 / 65535
// both give 0.2. For signed types -128 / 127 falls just below -1 and is raised to -1. Without the
// flag the integers are taken as they are. Two-byte values have their low byte first, so 0x01,
// 0x80 is 0x8001, which is -32767.
TEST(GltfReader, QuantizedPositions) {
  struct Case {
    int type;
    bool normalized;
    std::vector<uint8_t> bytes;  // one vertex, padded to four bytes
    std::vector<float> expected;
  } cases[] = {
      {5120, true, {0x7F, 0x81, 0x80, 0}, {1, -1, -1}},  // 127, -127, -128 (clamped to -1)
      {5120, false, {0x7F, 0x81, 0x80, 0}, {127, -127, -128}},
      {5121, true, {0xFF, 0x00, 0x33, 0}, {1, 0, 0.2f}},
      {5121, false, {0xFF, 0x00, 0x33, 0}, {255, 0, 51}},
      {5122, true, {0xFF, 0x7F, 0x01, 0x80, 0x00, 0x80, 0, 0}, {1, -1, -1}},
      {5122, false, {0xFF, 0x7F, 0x01, 0x80, 0x00, 0x80, 0, 0}, {32767, -32767, -32768}},
      {5123, true, {0xFF, 0xFF, 0x00, 0x00, 0x33, 0x33, 0, 0}, {1, 0, 0.2f}},
      {5123, false, {0xFF, 0xFF, 0x00, 0x00, 0x33, 0x33, 0, 0}, {65535, 0, 13107}},
  };
  for (const Case& c : cases) {
    Doc doc;
    // Three copies of the vertex, four-byte aligned as the format requires for attributes.
    Bytes data;
    for (int i = 0; i < 3; ++i) data.insert(data.end(), c.bytes.begin(), c.bytes.end());
    // The stride is the padded size, 4 or 8 bytes. Read as tightly packed, the second vertex would
    // start at byte 3 or 6, inside the padding of the first.
    const int view = doc.View(data, static_cast<int>(c.bytes.size()));
    const int positions = doc.Accessor("\"bufferView\":" + std::to_string(view) + ",\"componentType\":" +
                                       std::to_string(c.type) + (c.normalized ? ",\"normalized\":true" : "") +
                                       ",\"count\":3,\"type\":\"VEC3\"");
    // An explicit scale of one is still a transform field, and it must leave the converted values
    // unchanged.
    const GltfReadResult r = ReadDoc(doc, OneNode(positions, -1, 4, "\"scale\":[1,1,1]"));
    ASSERT_EQ(r.error, "") << c.type;
    const std::vector<float> flat = Flat(r);
    EXPECT_EQ(std::vector<float>(flat.begin(), flat.begin() + 3), c.expected) << c.type << " " << c.normalized;
  }
}

// The sparse part replaces vertices 1 and 4, with (7,7,7) and (9,9,9), on top of a base that is
// either a buffer view or, where none is named, zeros. The three accessors share the same sparse
// views.
TEST(GltfReader, SparseAccessors) {
  Doc doc;
  const int base = doc.View([] {
    Bytes b;
    for (float v : FiveVertices) testing::PutF32(b, v);
    return b;
  }());
  Bytes idx, values;
  testing::PutU16(idx, 1);
  testing::PutU16(idx, 4);
  for (float v : {7.f, 7.f, 7.f, 9.f, 9.f, 9.f}) testing::PutF32(values, v);
  const int idxView = doc.View(idx);
  const int valueView = doc.View(values);
  const std::string sparse = ",\"sparse\":{\"count\":2,\"indices\":{\"bufferView\":" + std::to_string(idxView) +
                             ",\"componentType\":5123},\"values\":{\"bufferView\":" + std::to_string(valueView) + "}}";
  const int over = doc.Accessor("\"bufferView\":" + std::to_string(base) +
                                ",\"componentType\":5126,\"count\":5,\"type\":\"VEC3\"" + sparse);
  const int zeros = doc.Accessor("\"componentType\":5126,\"count\":5,\"type\":\"VEC3\"" + sparse);
  // With four elements the valid indices are 0 to 3. This accessor is present in the two good
  // reads as well, where no primitive uses it and it causes no error.
  const int tooFew = doc.Accessor("\"componentType\":5126,\"count\":4,\"type\":\"VEC3\"" + sparse);

  const GltfReadResult r = ReadDoc(doc, OneNode(over, -1, 5));
  ASSERT_EQ(r.error, "");
  // Vertices 0, 2 and 3 still come from the base view.
  EXPECT_EQ(Flat(r), (std::vector<float>{0, 0, 0, 7, 7, 7, 0, 1, 0, 1, 1, 0, 9, 9, 9}));
  const GltfReadResult z = ReadDoc(doc, OneNode(zeros, -1, 5));
  ASSERT_EQ(z.error, "");
  EXPECT_EQ(Flat(z), (std::vector<float>{0, 0, 0, 7, 7, 7, 0, 0, 0, 0, 0, 0, 9, 9, 9}));
  // Sparse index 4 of four elements.
  const GltfReadResult bad = ReadDoc(doc, OneNode(tooFew, -1, 5));
  EXPECT_NE(bad.error.find("sparse index 4"), std::string::npos) << bad.error;
}

// The first case has a count that fits in 32 bits, but its 48,000,000,000 bytes do not, so the
// size has to be worked out in a wider type. With a stride the last element needs only its own 12
// bytes: two elements take 16 + 12 = 28 of the 36, while three take 32 + 12 = 44. An offset of 4
// makes 40 bytes, which is too many for the view although the buffer is that long.
TEST(GltfReader, CountsAreCheckedAgainstTheBytesBeforeAnythingIsAllocated) {
  struct Case {
    std::string accessor;  // the positions accessor's fields, over view 0 (36 bytes) of a 40-byte buffer
    std::string view0;     // view 0's fields
    const char* error;
  } cases[] = {
      {"\"bufferView\":0,\"componentType\":5126,\"count\":4000000000,\"type\":\"VEC3\"",
       "\"buffer\":0,\"byteLength\":36",
       "accessor 0 (4000000000 elements of 12 bytes from 0) is larger than its buffer view of 36 bytes"},
      {"\"bufferView\":0,\"byteOffset\":4,\"componentType\":5126,\"count\":3,\"type\":\"VEC3\"",
       "\"buffer\":0,\"byteLength\":36", "larger than its buffer view"},
      {"\"bufferView\":0,\"componentType\":5126,\"count\":3,\"type\":\"VEC3\"",
       "\"buffer\":0,\"byteOffset\":8,\"byteLength\":36", "is larger than its buffer of 40 bytes"},
      {"\"bufferView\":0,\"componentType\":5126,\"count\":3,\"type\":\"VEC3\"",
       "\"buffer\":0,\"byteLength\":36,\"byteStride\":8", "stride of 8 bytes"},
      {"\"bufferView\":0,\"componentType\":5126,\"count\":2,\"type\":\"VEC3\"",
       "\"buffer\":0,\"byteLength\":36,\"byteStride\":16", ""},  // 16 + 12 bytes: fits
      {"\"bufferView\":0,\"componentType\":5126,\"count\":3,\"type\":\"VEC3\"",
       "\"buffer\":0,\"byteLength\":36,\"byteStride\":16", "larger than its buffer view"},
      {"\"bufferView\":5,\"componentType\":5126,\"count\":3,\"type\":\"VEC3\"",
       "\"buffer\":0,\"byteLength\":36", "buffer view 5 that does not exist"},
      {"\"bufferView\":0,\"componentType\":5126,\"count\":3,\"type\":\"VEC2\"",
       "\"buffer\":0,\"byteLength\":36", "three-component"},
      {"\"bufferView\":0,\"componentType\":5125,\"count\":3,\"type\":\"VEC3\"",
       "\"buffer\":0,\"byteLength\":36", "component type 5125"},
  };
  for (const Case& c : cases) {
    Bytes bin(40, 0);
    // Written out by hand because Doc derives offsets and lengths from real data and so cannot
    // describe a view that disagrees with its buffer.
    const std::string json =
        "{\"asset\":{\"version\":\"2.0\"},\"buffers\":[{\"uri\":\"data.bin\",\"byteLength\":40}],\"bufferViews\":[{" +
        c.view0 + "}],\"accessors\":[{" + c.accessor + "}]," + OneNode(0, -1) + "}";
    Folder folder;
    folder.files["data.bin"] = bin;
    const GltfReadResult r = ReadText(json, folder);
    // An empty expected error means that the read has to succeed; the tables further down use the
    // same convention.
    if (*c.error == 0) {
      EXPECT_EQ(r.error, "") << c.accessor;
    } else {
      EXPECT_NE(r.error.find(c.error), std::string::npos) << c.accessor << " / " << c.view0 << ": " << r.error;
    }
  }
}

// Percent escapes are decoded before the path is judged, so %2E%2E counts as two dots, and the
// folder is asked for the decoded name. Backslashes separate folders just as slashes do; the four
// in the source are two in the JSON and one in the address. A drive letter with its colon is taken
// for an address scheme.
TEST(GltfReader, BuffersComeOnlyFromTheModelsFolder) {
  struct Case {
    const char* uri;
    const char* error;  // empty: read
    const char* asked;  // the name the folder is asked for, or empty
  } cases[] = {
      {"data.bin", "", "data.bin"},
      {"sub/data.bin", "", "sub/data.bin"},
      {"my%20data.bin", "", "my data.bin"},
      {"../data.bin", "outside the model's folder", ""},
      {"sub/../../data.bin", "outside the model's folder", ""},
      {"%2E%2E/data.bin", "outside the model's folder", ""},
      {"sub\\\\..\\\\..\\\\data.bin", "outside the model's folder", ""},
      {"/tmp/data.bin", "absolute path", ""},
      {"file:///tmp/data.bin", "only data: addresses", ""},
      {"https://example.invalid/data.bin", "only data: addresses", ""},
      {"C:data.bin", "only data: addresses", ""},
      {"other.bin", "the buffer file 'other.bin' cannot be read (no such file)", "other.bin"},
  };
  for (const Case& c : cases) {
    Doc doc;
    const int positions = doc.Positions(FiveVertices);
    Folder folder;
    // The same buffer under each name that a good case asks for, so success depends on the address
    // alone.
    for (const char* name : {"data.bin", "sub/data.bin", "my data.bin"}) folder.files[name] = doc.bin;
    const GltfReadResult r = ReadText(doc.Json(OneNode(positions, -1), c.uri), folder);
    if (*c.error == 0) {
      EXPECT_EQ(r.error, "") << c.uri;
      EXPECT_EQ(r.positions.size(), 5u) << c.uri;
    } else {
      EXPECT_NE(r.error.find(c.error), std::string::npos) << c.uri << ": " << r.error;
    }
    // An address that is refused must not reach the folder at all, and one that is accepted is
    // asked for exactly once.
    EXPECT_EQ(folder.asked, *c.asked ? std::vector<std::string>{c.asked} : std::vector<std::string>{}) << c.uri;
  }
}

// The buffer itself is decoded from a base64 data: address inside the document, which is why five
// positions arrive from an empty folder. The image entries must neither cause an error nor lead to
// a request.
TEST(GltfReader, DataAddressesAndImagesAreNeverRead) {
  Doc doc;
  const int positions = doc.Positions(FiveVertices);
  // Images of every kind the reader must not touch: a file outside the folder, an address of an undecodable
  // type, and a buffer view; materials and textures pointing at them.
  const std::string images =
      ",\"images\":[{\"uri\":\"../../secret.png\"},{\"uri\":\"data:image/webp;base64,AAAA\"},"
      "{\"bufferView\":0,\"mimeType\":\"image/png\"}],\"textures\":[{\"source\":1}],"
      "\"materials\":[{\"pbrMetallicRoughness\":{\"baseColorTexture\":{\"index\":0}}}]";
  Folder folder;
  const std::string address = "data:application/octet-stream;base64," + testing::Base64(doc.bin);
  const GltfReadResult r = ReadText(doc.Json(OneNode(positions, -1) + images, address), folder);
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.positions.size(), 5u);
  // One request for the image outside the folder would show up here, since failed requests are
  // recorded as well.
  EXPECT_TRUE(folder.asked.empty());
}

// The positions are ordinary uncompressed ones, so the document would read without the two
// extension lists; the error has to come from the lists.
TEST(GltfReader, CompressionIsAnErrorNamingTheExtension) {
  for (const char* extension : {"KHR_draco_mesh_compression", "EXT_meshopt_compression"}) {
    Doc doc;
    const int positions = doc.Positions(FiveVertices);
    const std::string rest = OneNode(positions, -1) + ",\"extensionsUsed\":[\"" + extension +
                             "\"],\"extensionsRequired\":[\"" + extension + "\"]";
    const GltfReadResult r = ReadDoc(doc, rest);
    EXPECT_NE(r.error.find(extension), std::string::npos) << r.error;
  }
}

// Lines and columns count from 1: on the second line the stray bracket is the twelfth character,
// after the leading space. The 60 nested arrays plus the object around them make 61 levels, within
// the limit of 64, while 100 are too many. The folder is empty here, so a byteLength of 0 has to
// be reported rather than the missing file.
TEST(GltfReader, MalformedDocuments) {
  struct Case {
    std::string text;
    const char* error;
  } cases[] = {
      {"{\"asset\":{\"version\":\"2.0\"},\n \"nodes\":[{]}", "malformed JSON: parse error at line 2, column 12"},
      {"{\"asset\":{\"version\":\"2.0\"}} trailing", "malformed JSON"},
      {std::string(100, '[') + std::string(100, ']'), "nested deeper than 64 levels"},
      {"{\"asset\":{\"version\":\"2.0\"},\"extras\":" + std::string(60, '[') + std::string(60, ']') + "}", ""},
      {"{\"nodes\":[]}", "\"asset\" object not found"},
      {"{\"asset\":{\"version\":\"2.0\"},\"buffers\":[{\"byteLength\":0,\"uri\":\"data.bin\"}]}", "byteLength of 0"},
      {"{\"asset\":{\"version\":\"2.0\"},\"meshes\":[{\"primitives\":[{\"attributes\":{}}]}],\"nodes\":[{\"mesh\":0}]}",
       "has no positions"},
      {"{\"asset\":{\"version\":\"2.0\"}}", ""},  // no scene, no node: nothing to show, not an error
  };
  for (const Case& c : cases) {
    Folder folder;
    const GltfReadResult r = ReadText(c.text, folder);
    if (*c.error == 0) {
      EXPECT_EQ(r.error, "") << c.text;
    } else {
      EXPECT_NE(r.error.find(c.error), std::string::npos) << c.text << ": " << r.error;
    }
  }
}

// The same scene is read once as text with a separate buffer file and once as a single binary
// file, and the two results have to match.
TEST(GltfReader, BinaryContainerReadsAsTheTextWithItsBuffer) {
  testing::GltfSceneData scene = testing::TransformedNodesScene();
  const testing::GltfFiles files = testing::WriteGltf(scene, "nodes.bin");
  Folder folder;
  folder.files["nodes.bin"] = files.bin;
  const GltfReadResult text = ReadText(files.json, folder);
  const Bytes glb = testing::WriteGlb(scene);
  // The container carries its own buffer, so no folder reader is passed.
  const GltfReadResult binary = ReadGltfMesh(glb.data(), glb.size(), nullptr, 1u << 24);
  ASSERT_EQ(text.error, "");
  ASSERT_EQ(binary.error, "");
  // Two empty results would also be equal, so the comparison below means something only once there
  // are vertices.
  ASSERT_GT(text.positions.size(), 0u);
  EXPECT_EQ(Flat(text), Flat(binary));
  EXPECT_EQ(Triangles(text), Triangles(binary));
  // The torus twice and the sphere twice.
  EXPECT_EQ(text.positions.size(), 2 * scene.meshes[0].positions.size() + 2 * scene.meshes[1].positions.size());

  // The container starts with a 12-byte header, holding the version at byte 4 and the total length
  // at byte 8. The first chunk follows with its length at 12, its type at 16 and its content from
  // 20. Each case spoils one of these words in a fresh copy.
  struct Case {
    size_t at;       // byte to change
    uint32_t value;  // the 32-bit word written there
    const char* error;
  } cases[] = {
      {4, 1, "version 1, not 2"},
      {8, static_cast<uint32_t>(glb.size() + 1), "claims"},
      {12, static_cast<uint32_t>(glb.size()), "JSON chunk claims"},
      {16, 0x4E4942, "does not start with its JSON chunk"},
  };
  for (const Case& c : cases) {
    Bytes bad = glb;
    // Copies the word in the machine's own byte order, which matches the container's on
    // little-endian machines.
    std::memcpy(bad.data() + c.at, &c.value, 4);
    const GltfReadResult r = ReadGltfMesh(bad.data(), bad.size(), nullptr, 1u << 24);
    EXPECT_NE(r.error.find(c.error), std::string::npos) << c.at << ": " << r.error;
  }
  // Cut anywhere, the container is an error, never a read past its end.
  for (size_t size : {size_t{3}, size_t{12}, size_t{19}, glb.size() / 2, glb.size() - 1}) {
    // The sizes fall inside the first word, right after the header, one byte short of the end of
    // the chunk's header, in the middle, and just before the last byte. Each cut is a vector of
    // its own, so a memory checker can notice a read beyond it.
    const Bytes cut(glb.begin(), glb.begin() + static_cast<long>(size));
    const GltfReadResult r = ReadGltfMesh(cut.data(), cut.size(), nullptr, 1u << 24);
    EXPECT_NE(r.error, "") << size;
  }
}

}  // namespace
}  // namespace kalvor

namespace kalvor {
namespace {

// Every sample and test model converted by the project's writer reads back into the 3DS original's store,
// bit for bit, from the .gltf with its .bin and from the .glb.
TEST(GltfReader, ConvertedSamplesReadBackAsTheir3dsOriginals) {
  // Both sets go through one loop, so a model added to either is covered without a change here.
  std::vector<testing::SampleModel> models = testing::SampleModels();
  for (testing::SampleModel& m : testing::TestModels()) models.push_back(std::move(m));
  for (const testing::SampleModel& model : models) {
    Mesh original(MaxCapacity);
    const ModelImage image = testing::ExactImage(model.bytes);
    // The 3DS reader's result is the reference: the converted files must give the same vertices
    // and faces in the same order.
    Read3dsMesh(image, original);
    // A model that read as empty would make the comparisons below pass without checking a thing.
    ASSERT_GT(original.FaceCount, 0) << model.fileName;

    const testing::GltfSceneData scene = testing::SceneFromSample(model);
    const testing::GltfFiles files = testing::WriteGltf(scene, "model.bin");
    const Bytes glb = testing::WriteGlb(scene);
    Folder folder;
    folder.files["model.bin"] = files.bin;
    // Both forms are read under the same cap as the reference mesh was built with, so a limit
    // cannot make them differ.
    for (const GltfReadResult& r : {ReadText(files.json, folder, MaxCapacity),
                                    ReadGltfMesh(glb.data(), glb.size(), nullptr, MaxCapacity)}) {
      ASSERT_EQ(r.error, "") << model.fileName;
      // The sizes have to match before the contents are compared: the memory comparison and the
      // face loop take their lengths from the glTF result and would otherwise run over the
      // reference's end.
      ASSERT_EQ(r.positions.size(), original.VertexCount) << model.fileName;
      ASSERT_EQ(r.triangles.size(), original.FaceCount) << model.fileName;
      // Comparing bytes is stricter than comparing floats: 0 and -0 differ here. It relies on the
      // reference storing its vertices in the same layout as Float3.
      EXPECT_EQ(std::memcmp(r.positions.data(), original.Vertices.data(), r.positions.size() * sizeof(Float3)), 0)
          << model.fileName;
      const std::vector<std::array<uint32_t, 3>> triangles = Triangles(r);
      for (size_t f = 0; f < triangles.size(); ++f) {
        const FaceIndices& o = original.Faces[f];
        // The corners have to match in their order too, so a face that starts at another corner
        // fails even though it covers the same triangle.
        ASSERT_EQ(triangles[f], (std::array<uint32_t, 3>{o.a, o.b, o.c})) << model.fileName << " face " << f;
      }
    }
  }
}

}  // namespace
}  // namespace kalvor
