// Writer of glTF 2.0 models (a `.gltf` JSON text with its `.bin` buffer, or one `.glb`), for the converted
// samples and the test models.
//
// Positions are written as the reader returns them (the file's own axes, Y up), which are the axes of the
// mesh store: a 3DS model converted by SceneFromSample applies the 3DS mapping (file x, y, z stored as
// y, z, x) here, so the converted file reads back into exactly the 3DS original's store.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "support/model_writer.h"
#include "support/sample_models.h"

namespace kalvor::testing {

struct GltfMeshData {
  std::vector<std::array<float, 3>> positions;
  std::vector<std::array<uint32_t, 3>> triangles;
};

// A node's transform is its matrix (16 numbers, column-major) when given, else translation, rotation
// (a quaternion x, y, z, w) and scale, each left out when empty.
struct GltfNodeData {
  int mesh = -1;
  std::vector<int> children;
  std::vector<double> matrix, translation, rotation, scale;
};

struct GltfSceneData {
  std::vector<GltfMeshData> meshes;
  std::vector<GltfNodeData> nodes;
  std::vector<int> roots;  // the scene's nodes
};

struct GltfFiles {
  std::string json;  // the .gltf text, naming its buffer by `binName`
  Bytes bin;         // the buffer
};

// One buffer with every mesh's positions (floats) and indices (16 bits when every index fits, else 32).
GltfFiles WriteGltf(const GltfSceneData& scene, const std::string& binName);
// The same document and buffer in one binary container.
Bytes WriteGlb(const GltfSceneData& scene);
// A JSON text and a buffer in one binary container (the buffer as the BIN chunk when not empty).
Bytes GlbOf(const std::string& json, const Bytes& bin);

// The bytes in base64, for a data address ("data:application/octet-stream;base64,...").
std::string Base64(const Bytes& bytes);

// Each object of a 3DS sample as a mesh of its own, with one untransformed node each, in file order.
GltfSceneData SceneFromSample(const SampleModel& model);
// A scene of several transformed nodes: matrices, rotations, scales, a parent with children and one mesh
// used by several nodes, built from the given meshes.
GltfSceneData TransformedNodesScene();

}  // namespace kalvor::testing
