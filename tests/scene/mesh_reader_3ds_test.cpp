#include "scene/mesh_reader_3ds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "common/fixed_point.h"
#include "scene/builtin_objects.h"
#include "scene_test_util.h"
#include "support/fixture_paths.h"
#include "support/model_writer.h"
#include "support/sample_models.h"

namespace kalvor {
namespace {

using testing::Bytes;
using testing::Cat;
using testing::ChunkOf;
using testing::ChunkWithLength;
using testing::FileFace;
using testing::FileVertex;

// Whatever the file held: counts inside the capacities, every face inside the vertices, both ListEnds.
void ExpectStoreSound(const Mesh& mesh) {
  EXPECT_LE(mesh.VertexCount, DefaultCapacity);
  EXPECT_LE(mesh.FaceCount, DefaultCapacity);
  for (uint32_t f = 0; f < mesh.FaceCount; ++f) {
    const FaceIndices& face = mesh.Faces[f];
    ASSERT_TRUE(face.a < mesh.VertexCount && face.b < mesh.VertexCount && face.c < mesh.VertexCount) << f;
  }
  EXPECT_EQ(VertexListEndWord(mesh, mesh.VertexCount), ListEnd);
  EXPECT_EQ(FaceListEndWord(mesh, mesh.FaceCount), ListEnd);
}

std::unique_ptr<Mesh> Read(const Bytes& file) {
  const ModelImage image = testing::ExactImage(file);
  auto mesh = std::make_unique<Mesh>();
  LoadHeartObject(*mesh);  // earlier contents that the read must replace
  Read3dsMesh(image, *mesh);
  ExpectStoreSound(*mesh);
  return mesh;
}

void ExpectFace(const FaceIndices& face, uint16_t a, uint16_t b, uint16_t c) {
  EXPECT_EQ(face.a, a);
  EXPECT_EQ(face.b, b);
  EXPECT_EQ(face.c, c);
}

const std::vector<FileVertex> Triangle = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
const std::vector<FileVertex> Quad = {{10, 0, 0}, {11, 0, 0}, {12, 0, 0}, {13, 0, 0}};

TEST(Read3dsMesh, MergesObjectsInFileOrderRebasingIndicesAndReorderingAxes) {
  const Bytes file = testing::ModelFile(Cat({testing::MeshObject("tri", Triangle, {{0, 1, 2, 7}}),
                                             testing::MeshObject("quad", Quad, {{0, 1, 2, 7}, {2, 3, 0, 1}})}));
  auto mesh = Read(file);
  ASSERT_EQ(mesh->VertexCount, 7);
  ASSERT_EQ(mesh->FaceCount, 3);
  // File (x, y, z) is stored as (y, z, x).
  testing::ExpectBits(mesh->Vertices[0], 2, 3, 1);
  testing::ExpectBits(mesh->Vertices[2], 8, 9, 7);
  testing::ExpectBits(mesh->Vertices[3], 0, 0, 10);
  testing::ExpectBits(mesh->Vertices[6], 0, 0, 13);
  // The flags word is dropped; the second object's indices follow the first object's three vertices.
  ExpectFace(mesh->Faces[0], 0, 1, 2);
  ExpectFace(mesh->Faces[1], 3, 4, 5);
  ExpectFace(mesh->Faces[2], 5, 6, 3);
  EXPECT_EQ(std::memcmp(&mesh->Faces[3], &ListEnd, 4), 0);
}

TEST(Read3dsMesh, CopiesFloatBitsUnchanged) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float denormal = std::numeric_limits<float>::denorm_min();
  const Bytes file = testing::ModelFile(testing::MeshObject("odd", {{nan, -inf, denormal}, {-0.0f, inf, 1}},
                                                            {{0, 1, 1, 0}}));
  auto mesh = Read(file);
  ASSERT_EQ(mesh->VertexCount, 2);
  EXPECT_EQ(FloatToBits(mesh->Vertices[0].x), FloatToBits(-inf));
  EXPECT_EQ(FloatToBits(mesh->Vertices[0].y), FloatToBits(denormal));
  EXPECT_EQ(FloatToBits(mesh->Vertices[0].z), FloatToBits(nan));
  EXPECT_EQ(FloatToBits(mesh->Vertices[1].z), FloatToBits(-0.0f));
}

TEST(Read3dsMesh, StepsOverEveryChunkItDoesNotRead) {
  // Version before the editor, materials and a light between objects, mapping coordinates and axes
  // between the lists, smoothing and material groups under the face list, a keyframer after the editor.
  const Bytes faceChildren = Cat({testing::MaterialGroup("red", {0}), testing::SmoothingGroups(1)});
  const Bytes first = testing::NamedObject(
      "first", testing::TriangleMesh(Cat({testing::VertexList(Triangle), testing::MappingCoords({{0, 0}, {1, 0}, {1, 1}}),
                                          testing::LocalAxes(), testing::FaceList({{0, 1, 2, 0}}, faceChildren)})));
  const Bytes second = testing::NamedObject(
      "second", Cat({testing::TriangleMesh(Cat({testing::MappingCoords({}), testing::VertexList(Quad),
                                                testing::FaceList({{3, 2, 1, 0}}, faceChildren), testing::LocalAxes()})),
                     ChunkOf(0x4165, {1})}));  // a colour chunk of the object after its mesh
  const Bytes file = testing::ModelFile(Cat({testing::MaterialChunk("red"), first, testing::LightObject("sun"),
                                             testing::MaterialChunk("blue"), testing::CameraObject("eye"), second,
                                             testing::MaterialChunk("green")}));
  auto mesh = Read(file);
  ASSERT_EQ(mesh->VertexCount, 7);
  ASSERT_EQ(mesh->FaceCount, 2);
  ExpectFace(mesh->Faces[0], 0, 1, 2);
  ExpectFace(mesh->Faces[1], 6, 5, 4);
}

TEST(Read3dsMesh, ChunksInsideAMeshAreNeverTakenForObjects) {
  // A face-list child and a mesh child that happen to carry the named-object id, with a mesh inside.
  const Bytes impostor = testing::MeshObject("inner", Quad, {{0, 1, 2, 0}});
  const Bytes object = testing::NamedObject(
      "outer", testing::TriangleMesh(Cat({testing::VertexList(Triangle), testing::FaceList({{0, 1, 2, 0}}, impostor),
                                          impostor})));
  auto mesh = Read(testing::ModelFile(object));
  EXPECT_EQ(mesh->VertexCount, 3);
  EXPECT_EQ(mesh->FaceCount, 1);
}

TEST(Read3dsMesh, ObjectsWithoutAMeshOrVerticesAddNothing) {
  const Bytes noVertices = testing::NamedObject("bare", testing::TriangleMesh(testing::FaceList({{0, 1, 2, 0}})));
  // Faces before the vertices are not found after them: the vertices count, the faces do not.
  const Bytes facesFirst =
      testing::NamedObject("backwards", testing::TriangleMesh(Cat({testing::FaceList({{0, 1, 2, 0}}),
                                                                   testing::VertexList(Quad)})));
  const Bytes noName = ChunkOf(0x4000, Bytes{'a', 'b'});  // the name runs to the end of the object
  const Bytes file = testing::ModelFile(Cat({testing::LightObject("lamp"), noVertices, noName, facesFirst,
                                             testing::MeshObject("tri", Triangle, {{0, 1, 2, 0}})}));
  auto mesh = Read(file);
  ASSERT_EQ(mesh->VertexCount, 7);
  ASSERT_EQ(mesh->FaceCount, 1);
  // The mesh without faces still moved the index base by its four vertices.
  ExpectFace(mesh->Faces[0], 4, 5, 6);
  testing::ExpectBits(mesh->Vertices[4], 2, 3, 1);
}

TEST(Read3dsMesh, RepeatedReadsGiveTheSameStore) {
  const Bytes file = testing::ModelFile(Cat({testing::MeshObject("tri", Triangle, {{0, 1, 2, 7}}),
                                             testing::MeshObject("quad", Quad, {{0, 1, 2, 7}})}));
  const ModelImage image = testing::ExactImage(file);
  auto first = std::make_unique<Mesh>();
  auto again = std::make_unique<Mesh>();
  Read3dsMesh(image, *first);
  LoadHeartObject(*again);
  Read3dsMesh(image, *again);
  Read3dsMesh(image, *again);
  ASSERT_EQ(again->VertexCount, first->VertexCount);
  ASSERT_EQ(again->FaceCount, first->FaceCount);
  EXPECT_EQ(std::memcmp(first->Vertices.data(), again->Vertices.data(), first->VertexCount * sizeof(Float3) + 4), 0);
  EXPECT_EQ(std::memcmp(first->Faces.data(), again->Faces.data(), first->FaceCount * sizeof(FaceIndices) + 4), 0);
}

TEST(Read3dsMesh, KeepsInsideTheStoreCapacities) {
  std::vector<FileVertex> many(9000);
  for (size_t i = 0; i < many.size(); ++i) many[i] = FileVertex{static_cast<float>(i), 0, 0};
  std::vector<FileFace> faces;
  for (uint16_t i = 0; i < 9000; ++i) faces.push_back(FileFace{i, 1, 2, 0});
  // 9000 vertices: 8333 are stored; face i keeps its place only while i < 8333.
  const Bytes big = testing::MeshObject("big", many, faces);
  // The next object's indices start after all 9000, beyond the store: its faces are dropped.
  const Bytes after = testing::MeshObject("after", Triangle, {{0, 1, 2, 0}});
  auto mesh = Read(testing::ModelFile(Cat({big, after})));
  ASSERT_EQ(mesh->VertexCount, DefaultCapacity);
  ASSERT_EQ(mesh->FaceCount, DefaultCapacity);
  EXPECT_EQ(mesh->Vertices[8332].z, 8332.0f);
  ExpectFace(mesh->Faces[8332], 8332, 1, 2);
}

TEST(Read3dsMesh, ALargerStoreKeepsWhatTheDefaultOneCuts) {
  std::vector<FileVertex> many(9000);
  for (size_t i = 0; i < many.size(); ++i) many[i] = FileVertex{static_cast<float>(i), 0, 0};
  std::vector<FileFace> faces;
  for (uint16_t i = 0; i < 9000; ++i) faces.push_back(FileFace{i, 1, 2, 0});
  const Bytes file = testing::ModelFile(Cat({testing::MeshObject("big", many, faces),
                                             testing::MeshObject("after", Triangle, {{0, 1, 2, 0}})}));
  const ModelImage image = testing::ExactImage(file);
  auto mesh = std::make_unique<Mesh>(9003);
  const MeshReadReport report = Read3dsMesh(image, *mesh);
  ASSERT_EQ(mesh->VertexCount, 9003);
  ASSERT_EQ(mesh->FaceCount, 9001);
  EXPECT_FALSE(report.storeFull);
  EXPECT_EQ(mesh->Vertices[8999].z, 8999.0f);
  // The second object's indices start after the first object's 9000 vertices, as with the default store.
  ExpectFace(mesh->Faces[9000], 9000, 9001, 9002);
  EXPECT_EQ(VertexListEndWord(*mesh, mesh->VertexCount), ListEnd);
  EXPECT_EQ(FaceListEndWord(*mesh, mesh->FaceCount), ListEnd);
}

// What the read reports: the entries the lists hold, a cut by the store, and the first chunk the walk could not
// read, told apart by whether the file ends inside it.
TEST(Read3dsMesh, ReportsWhatWasFoundAndWhereTheWalkStopped) {
  std::vector<FileVertex> many(8400, FileVertex{1, 2, 3});
  const Bytes tri = testing::MeshObject("tri", Triangle, {{0, 1, 2, 0}, {0, 1, 9, 0}});
  const Bytes whole = testing::ModelFile(tri);
  const Bytes cut(whole.begin(), whole.end() - 5);
  const struct {
    const char* what;
    Bytes file;
    MeshReadReport expected;
  } cases[] = {
      {"whole", whole, {3, 2, false, ChunkFault::None, 0}},
      {"over capacity", testing::ModelFile(testing::MeshObject("many", many, {{0, 1, 2, 0}})),
       {8400, 1, true, ChunkFault::None, 0}},
      {"main chunk alone", Bytes{0x4D, 0x4D}, {0, 0, false, ChunkFault::FileEndsEarly, 0}},
      {"main chunk of length zero", Bytes{0x4D, 0x4D, 0, 0, 0, 0}, {0, 0, false, ChunkFault::BrokenChunk, 0}},
      {"file cut inside the face list", cut, {0, 0, false, ChunkFault::FileEndsEarly, 0}},
      {"object longer than the editor",
       Cat({testing::MainChunk(testing::EditorChunk(testing::ChunkWithLength(0x4000, 100, {}))), Bytes(200, 0)}),
       {0, 0, false, ChunkFault::BrokenChunk, 12}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ModelImage image = testing::ExactImage(c.file);
    auto mesh = std::make_unique<Mesh>();
    const MeshReadReport r = Read3dsMesh(image, *mesh);
    EXPECT_EQ(r.verticesFound, c.expected.verticesFound);
    EXPECT_EQ(r.facesFound, c.expected.facesFound);
    EXPECT_EQ(r.storeFull, c.expected.storeFull);
    EXPECT_EQ(r.fault, c.expected.fault);
    EXPECT_EQ(r.faultAt, c.expected.faultAt);
  }
}

TEST(Read3dsMesh, FacesPastTheStoredFacesAreNotRead) {
  // 8333 faces in a first object fill the store: the second object's faces find no room.
  std::vector<FileFace> faces(DefaultCapacity, FileFace{0, 1, 2, 0});
  auto mesh = Read(testing::ModelFile(Cat({testing::MeshObject("full", Triangle, faces),
                                           testing::MeshObject("more", Triangle, {{2, 1, 0, 0}})})));
  EXPECT_EQ(mesh->VertexCount, 6);
  ASSERT_EQ(mesh->FaceCount, DefaultCapacity);
  ExpectFace(mesh->Faces[DefaultCapacity - 1], 0, 1, 2);
}

TEST(Read3dsMesh, IndexBaseGrowsByTheListCountIn16Bits) {
  // The first list claims 65534 vertices but holds 3: the base becomes 65534, and the second object's
  // (2, 3, 4) wraps around to (0, 1, 2).
  const Bytes liar = testing::NamedObject("liar", testing::TriangleMesh(testing::VertexListWithCount(65534, Triangle)));
  auto mesh = Read(testing::ModelFile(Cat({liar, testing::MeshObject("quad", Quad, {{2, 3, 4, 0}, {0, 1, 2, 0}})})));
  ASSERT_EQ(mesh->VertexCount, 7);
  ASSERT_EQ(mesh->FaceCount, 1);  // (65534, 65535, 0) names vertices the store does not hold
  ExpectFace(mesh->Faces[0], 0, 1, 2);
}

TEST(Read3dsMesh, DropsFacesOutsideTheVerticesAndKeepsTheOrderOfTheRest) {
  auto mesh = Read(testing::ModelFile(
      testing::MeshObject("tri", Triangle, {{0, 1, 2, 0}, {0, 1, 3, 0}, {2, 1, 0, 0}, {65535, 0, 1, 0}, {1, 2, 0, 0}})));
  ASSERT_EQ(mesh->FaceCount, 3);
  ExpectFace(mesh->Faces[0], 0, 1, 2);
  ExpectFace(mesh->Faces[1], 2, 1, 0);
  ExpectFace(mesh->Faces[2], 1, 2, 0);
}

// A file whose first object is sound and whose second object is the damaged part.
Bytes WithDamagedSecond(const Bytes& second) {
  return testing::ModelFile(Cat({testing::MeshObject("good", Triangle, {{0, 1, 2, 0}}), second}));
}

TEST(Read3dsMesh, MalformedInputIsReadOnlyInsideItsChunks) {
  const Bytes good = testing::ModelFile(testing::MeshObject("tri", Triangle, {{0, 1, 2, 0}}));
  Bytes wrongMagic = good;
  wrongMagic[0] = 0x4C;
  auto withMainLength = [&](uint32_t length) {
    Bytes b = good;
    std::memcpy(&b[2], &length, 4);
    return b;
  };
  const Bytes editorPastMain =
      testing::MainChunk(ChunkWithLength(0x3D3D, 0xFFFFFFFF, testing::MeshObject("tri", Triangle, {{0, 1, 2, 0}})));
  const Bytes vertexListNoCount = testing::NamedObject("short", testing::TriangleMesh(ChunkWithLength(0x4110, 7, {3})));
  const Bytes vertexCountTooBig = testing::NamedObject(
      "big", testing::TriangleMesh(Cat({testing::VertexListWithCount(1000, Quad), testing::FaceList({{0, 1, 2, 0}})})));
  const Bytes faceCountTooBig = testing::NamedObject(
      "big", testing::TriangleMesh(Cat({testing::VertexList(Quad),
                                        testing::FaceListWithCount(1000, {{0, 1, 2, 0}, {1, 2, 3, 0}})})));
  // The face list holds a half entry after its one whole entry.
  const Bytes halfFace = testing::NamedObject(
      "half", testing::TriangleMesh(Cat({testing::VertexList(Quad), ChunkOf(0x4120, {2, 0, 0, 0, 1, 0, 2, 0, 0, 0, 1, 0})})));
  // A partial vertex entry: the count says 2, the chunk holds one vertex and 8 bytes.
  Bytes partialVertex = testing::VertexListWithCount(2, {{1, 2, 3}});
  partialVertex.insert(partialVertex.end(), 8, 0);
  partialVertex[2] = static_cast<uint8_t>(partialVertex.size());
  const Bytes partialVertexObject = testing::NamedObject(
      "partial", testing::TriangleMesh(Cat({partialVertex, testing::FaceList({{0, 0, 0, 0}})})));
  const Bytes objectLength5 = ChunkWithLength(0x4000, 5, {});
  const Bytes objectLength0 = ChunkWithLength(0x4000, 0, {});
  const Bytes objectLengthHuge = ChunkWithLength(0x4000, 0xFFFFFFFF, {'x', 0});
  const Bytes meshLengthHuge = testing::NamedObject("m", ChunkWithLength(0x4100, 0xFFFFFFFF, testing::VertexList(Quad)));
  const Bytes listLengthPastMesh = testing::NamedObject(
      "m", testing::TriangleMesh(ChunkWithLength(0x4110, 200, testing::VertexList(Quad))));
  const Bytes stepPastMeshEnd = testing::NamedObject(
      "m", testing::TriangleMesh(Cat({testing::VertexList(Quad), ChunkWithLength(0x4150, 5, {})})));
  const Bytes trailingBytes = Cat({testing::MeshObject("tri2", Triangle, {{0, 1, 2, 0}}), Bytes{1, 2, 3}});

  struct Case {
    const char* name;
    Bytes file;
    int vertices;
    int faces;
  };
  const Case cases[] = {
      {"empty image", {}, 0, 0},
      {"one byte", {0x4D}, 0, 0},
      {"main id only", {0x4D, 0x4D}, 0, 0},
      {"main header only", {0x4D, 0x4D, 6, 0, 0, 0}, 0, 0},
      {"not a main chunk", wrongMagic, 0, 0},
      {"main length 0", withMainLength(0), 0, 0},
      {"main length 5", withMainLength(5), 0, 0},
      {"main length past the image", withMainLength(static_cast<uint32_t>(good.size() + 1)), 0, 0},
      {"main length 0xFFFFFFFF", withMainLength(0xFFFFFFFF), 0, 0},
      {"main shorter than its objects", withMainLength(40), 0, 0},
      {"editor past the main chunk", editorPastMain, 0, 0},
      {"no editor chunk", testing::MainChunk(testing::VersionChunk()), 0, 0},
      {"vertex list without room for its count", WithDamagedSecond(vertexListNoCount), 3, 1},
      {"vertex count beyond its chunk", WithDamagedSecond(vertexCountTooBig), 7, 2},
      {"face count beyond its chunk", WithDamagedSecond(faceCountTooBig), 7, 3},
      {"half a face entry", WithDamagedSecond(halfFace), 7, 2},
      {"half a vertex entry", WithDamagedSecond(partialVertexObject), 4, 2},
      {"object length 5", WithDamagedSecond(objectLength5), 3, 1},
      {"object length 0", WithDamagedSecond(objectLength0), 3, 1},
      {"object length 0xFFFFFFFF", WithDamagedSecond(objectLengthHuge), 3, 1},
      {"mesh length 0xFFFFFFFF", WithDamagedSecond(meshLengthHuge), 3, 1},
      {"list length past its mesh", WithDamagedSecond(listLengthPastMesh), 3, 1},
      {"chunk after the vertices past the mesh", WithDamagedSecond(stepPastMeshEnd), 7, 1},
      {"bytes after the last object in the editor", WithDamagedSecond(trailingBytes), 6, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto mesh = Read(c.file);
    EXPECT_EQ(mesh->VertexCount, c.vertices);
    EXPECT_EQ(mesh->FaceCount, c.faces);
  }
}

TEST(Read3dsMesh, EveryPrefixOfAFileReadsSafely) {
  const Bytes full = testing::ModelFile(Cat({testing::MeshObject("tri", Triangle, {{0, 1, 2, 0}}),
                                             testing::MeshObject("quad", Quad, {{0, 1, 2, 0}, {1, 2, 3, 0}})}));
  for (size_t size = 0; size < full.size(); ++size) {
    SCOPED_TRACE(size);
    Bytes prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size));
    auto mesh = Read(prefix);  // the main chunk reaches past the image: nothing is read
    EXPECT_EQ(mesh->VertexCount, 0);
    if (size < 6) continue;
    // The same prefix with the main length cut to fit: every inner chunk that is cut ends the walk.
    const uint32_t length = static_cast<uint32_t>(size);
    std::memcpy(&prefix[2], &length, 4);
    auto cut = Read(prefix);
    EXPECT_LE(cut->VertexCount, 7);
    EXPECT_LE(cut->FaceCount, 3);
  }
}

TEST(Read3dsMesh, EmptyImageReadsNothing) {
  auto mesh = std::make_unique<Mesh>();
  LoadHeartObject(*mesh);
  Read3dsMesh(ModelImage{}, *mesh);
  EXPECT_EQ(mesh->VertexCount, 0);
  EXPECT_EQ(mesh->FaceCount, 0);
  ExpectStoreSound(*mesh);
}

// What the store keeps of a generated model, worked out from its objects: the first DefaultCapacity vertices
// in file order, and of the first DefaultCapacity faces, rebased onto them, those that name only kept vertices.
struct StoredPart {
  std::vector<Float3> vertices;
  std::vector<FaceIndices> faces;
  size_t fileVertices = 0, fileFaces = 0;
  size_t readButDropped = 0;  // faces read into the store, then dropped for naming a vertex not kept
  size_t keptButUnread = 0;   // faces naming only kept vertices that come after the store is full
};

StoredPart StoredPartOf(const testing::SampleModel& model) {
  StoredPart part;
  std::vector<FaceIndices> faces;
  for (const testing::SampleObject& object : model.objects) {
    for (const FileVertex& v : object.vertices) {
      if (part.vertices.size() < DefaultCapacity) part.vertices.push_back(Float3{v.y, v.z, v.x});
    }
    for (const FileFace& f : object.faces) {
      const size_t base = part.fileVertices;
      faces.push_back(FaceIndices{static_cast<uint16_t>(f.a + base), static_cast<uint16_t>(f.b + base),
                                  static_cast<uint16_t>(f.c + base)});
    }
    part.fileVertices += object.vertices.size();
    part.fileFaces += object.faces.size();
  }
  for (size_t i = 0; i < faces.size(); ++i) {
    const FaceIndices& f = faces[i];
    const size_t kept = part.vertices.size();
    const bool namesKept = f.a < kept && f.b < kept && f.c < kept;
    if (i < DefaultCapacity && namesKept) part.faces.push_back(f);
    if (i < DefaultCapacity && !namesKept) ++part.readButDropped;
    if (i >= DefaultCapacity && namesKept) ++part.keptButUnread;
  }
  return part;
}

void ExpectStoreHolds(const Mesh& mesh, const StoredPart& part) {
  ASSERT_EQ(mesh.VertexCount, part.vertices.size());
  ASSERT_EQ(mesh.FaceCount, part.faces.size());
  for (size_t v = 0; v < part.vertices.size(); ++v) {
    SCOPED_TRACE(::testing::Message() << "vertex " << v);
    testing::ExpectBits(mesh.Vertices[v], part.vertices[v].x, part.vertices[v].y, part.vertices[v].z);
  }
  for (size_t f = 0; f < part.faces.size(); ++f) {
    SCOPED_TRACE(::testing::Message() << "face " << f);
    ExpectFace(mesh.Faces[f], part.faces[f].a, part.faces[f].b, part.faces[f].c);
  }
}

TEST(Read3dsMesh, ModelLargerThanTheStoreKeepsTheFirstVerticesAndTheFacesReadThatNameThem) {
  const testing::SampleModel model = testing::TestModels()[0];
  const StoredPart part = StoredPartOf(model);
  // The model crosses both limits, so that each rule shows: faces read and then dropped for a vertex cut
  // off, and faces on kept vertices that find the store already full.
  ASSERT_GE(model.objects.size(), 3u);
  ASSERT_GE(part.fileVertices, 9000u);
  ASSERT_GE(part.fileFaces, 9000u);
  ASSERT_GT(part.readButDropped, 0u);
  ASSERT_GT(part.keptButUnread, 0u);
  auto mesh = Read(model.bytes);
  EXPECT_EQ(mesh->VertexCount, DefaultCapacity);
  // The plinth's 12 and the right ball's faces up to its 77th ring of 48 vertices (8333 = 24 + 4610 + 3699):
  // 48 + 76 x 96 and the three faces of the 78th band that name only its first two kept vertices.
  EXPECT_EQ(mesh->FaceCount, 12 + 48 + 76 * 96 + 3);
  ExpectStoreHolds(*mesh, part);
}

TEST(Read3dsMesh, ManyObjectsAmongSideChunksAreReadWhole) {
  const testing::SampleModel model = testing::TestModels()[1];
  ASSERT_GE(model.objects.size(), 20u);
  auto mesh = Read(model.bytes);
  EXPECT_EQ(mesh->VertexCount, 1476);
  EXPECT_EQ(mesh->FaceCount, 2628);
  ExpectStoreHolds(*mesh, StoredPartOf(model));
}

TEST(Read3dsMesh, SharedModelsReadTheirRawCounts) {
  KALVOR_SKIP_WITHOUT_CORPUS();
  struct Case {
    const char* file;
    int vertices;
    int faces;
  };
  const Case cases[] = {
      {"CameraRollAnim.3ds", 26, 12},
      {"CameraRollAnimWithChildObject.3ds", 52, 24},
      {"Granate.3DS", 192, 376},
      {"RotatingCube.3DS", 26, 12},
      {"TargetCameraAnim.3ds", 26, 12},
      {"cart_wheel.3DS", 720, 1400},
      {"cube_with_diffuse_texture.3DS", 32, 12},
      {"cube_with_specular_texture.3DS", 32, 12},
      {"cubes_with_alpha.3DS", 130, 60},
      {"fels.3ds", 386, 768},
      {"jeep1.3ds", 1948, 2032},
      {"mar_rifle.3ds", 421, 572},
      {"mp5_sil.3ds", 256, 366},
      {"test1.3ds", 288, 108},
      {"empty.3ds", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Bytes file = testing::ReadFileBytes(testing::CorpusModel(c.file));
    auto mesh = Read(file);
    EXPECT_EQ(mesh->VertexCount, c.vertices);
    EXPECT_EQ(mesh->FaceCount, c.faces);
  }
}

TEST(Read3dsMesh, SharedModelLargerThanTheStoreFillsItAndStaysInside) {
  KALVOR_SKIP_WITHOUT_CORPUS();
  const Bytes file = testing::ReadFileBytes(testing::CorpusModel("pyramob.3DS"));
  ASSERT_GT(file.size(), 100000u);
  auto mesh = Read(file);
  EXPECT_EQ(mesh->VertexCount, DefaultCapacity);
  EXPECT_GT(mesh->FaceCount, 0);
}

}  // namespace
}  // namespace kalvor
