// Writes the sample models into a folder (default: samples), or with --test-models the models the tests
// generate at build time (large.3ds, many_objects.3ds, nodes.gltf with nodes.bin and nodes.glb, a scene
// of several transformed nodes, and the large torus_1m.stl and torus_100k.ply) into the given folder. With
// --gltf it writes every sample and test model converted to glTF (NAME.gltf with NAME.bin, and NAME.glb), with
// --formats converted to OBJ, PLY and STL (NAME.obj, NAME_ascii.ply, NAME_le.ply, NAME_be.ply,
// NAME_binary.stl, NAME_ascii.stl), each reading back into its 3DS original's store.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "scene/mesh_reader_3ds.h"
#include "support/gltf_writer.h"
#include "support/mesh_writers.h"
#include "support/sample_models.h"

namespace {

bool WriteFile(const std::string& path, const void* bytes, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  out.close();
  if (!out) {
    std::fprintf(stderr, "make_samples: cannot write %s\n", path.c_str());
    return false;
  }
  std::printf("%s: %zu bytes\n", path.c_str(), size);
  return true;
}

// NAME.gltf with NAME.bin beside it, and NAME.glb.
bool WriteGltfFiles(const std::string& folder, const std::string& name, const kalvor::testing::GltfSceneData& scene) {
  const kalvor::testing::GltfFiles files = kalvor::testing::WriteGltf(scene, name + ".bin");
  const kalvor::testing::Bytes glb = kalvor::testing::WriteGlb(scene);
  return WriteFile(folder + "/" + name + ".gltf", files.json.data(), files.json.size()) &&
         WriteFile(folder + "/" + name + ".bin", files.bin.data(), files.bin.size()) &&
         WriteFile(folder + "/" + name + ".glb", glb.data(), glb.size());
}

}  // namespace

int main(int argc, char** argv) {
  const bool testModels = argc > 1 && std::strcmp(argv[1], "--test-models") == 0;
  const bool gltf = argc > 1 && std::strcmp(argv[1], "--gltf") == 0;
  const bool formats = argc > 1 && std::strcmp(argv[1], "--formats") == 0;
  if ((testModels || gltf || formats) && argc != 3) {
    std::fprintf(stderr,
                 "usage: make_samples [FOLDER] | make_samples --test-models FOLDER | make_samples --gltf FOLDER | "
                 "make_samples --formats FOLDER\n");
    return 2;
  }
  const std::string folder = testModels || gltf || formats ? argv[2] : argc > 1 ? argv[1] : "samples";
  if (formats) {
    // Every sample and test model as OBJ, PLY (three encodings) and STL (two), each read whole.
    std::vector<kalvor::testing::SampleModel> all = kalvor::testing::SampleModels();
    for (kalvor::testing::SampleModel& m : kalvor::testing::TestModels()) all.push_back(std::move(m));
    for (const kalvor::testing::SampleModel& model : all) {
      const std::string name = model.fileName.substr(0, model.fileName.rfind('.'));
      kalvor::Mesh mesh;
      kalvor::Read3dsMesh(kalvor::ModelImage{model.bytes}, mesh, kalvor::MaxCapacity);
      const kalvor::MeshGeometry geometry{
          kalvor::LargeArray<kalvor::Float3>(mesh.Vertices.begin(), mesh.Vertices.begin() + mesh.VertexCount),
          kalvor::LargeArray<kalvor::FaceIndices>(mesh.Faces.begin(), mesh.Faces.begin() + mesh.FaceCount)};
      for (const kalvor::testing::ConvertedFile& file : kalvor::testing::WriteEveryForm(geometry)) {
        if (!WriteFile(folder + "/" + name + file.suffix, file.bytes.data(), file.bytes.size())) return 1;
      }
    }
    return 0;
  }
  std::vector<kalvor::testing::SampleModel> models =
      testModels ? kalvor::testing::TestModels() : kalvor::testing::SampleModels();
  if (gltf) {
    for (kalvor::testing::SampleModel& m : kalvor::testing::TestModels()) models.push_back(std::move(m));
    for (const kalvor::testing::SampleModel& model : models) {
      const std::string name = model.fileName.substr(0, model.fileName.rfind('.'));
      if (!WriteGltfFiles(folder, name, kalvor::testing::SceneFromSample(model))) return 1;
    }
    return 0;
  }
  for (const kalvor::testing::SampleModel& model : models) {
    if (!WriteFile(folder + "/" + model.fileName, model.bytes.data(), model.bytes.size())) return 1;
  }
  if (testModels && !WriteGltfFiles(folder, "nodes", kalvor::testing::TransformedNodesScene())) return 1;
  if (testModels) {
    // The large models for the bench and the tests of whole reads: 1,000,000 triangles of binary STL and
    // 100,000 faces of binary PLY.
    const kalvor::testing::Bytes stl = kalvor::testing::WriteBinaryStl(kalvor::testing::TorusGrid(1000, 500));
    const kalvor::testing::Bytes ply =
        kalvor::testing::WritePly(kalvor::testing::TorusGrid(250, 200), kalvor::testing::PlyEncoding::LittleEndian);
    if (!WriteFile(folder + "/torus_1m.stl", stl.data(), stl.size()) ||
        !WriteFile(folder + "/torus_100k.ply", ply.data(), ply.size())) {
      return 1;
    }
  }
  return 0;
}
