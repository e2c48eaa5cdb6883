// Reader of glTF 2.0 models (`.gltf` with its buffers, and `.glb`) into positions and triangles.
//
// What is read: the default scene (the first scene when none is named; every parentless node when the
// file has no scene), each node's mesh once per node that uses it, with the node's world transform (matrix,
// or translation * rotation * scale) applied; of every mesh, the TRIANGLES, TRIANGLE_STRIP and TRIANGLE_FAN
// primitives, with indices of 8, 16 or 32 bits or none, and POSITION as floats or as normalized or plain
// integers of 8 or 16 bits (mesh quantization), sparse accessors included. Points and lines are skipped and
// counted. Images, materials, textures, animations and skins are never read.
//
// Positions are given in the file's own axes (Y up), after the node transforms. Every instance of a
// primitive contributes all its positions, in accessor order, so a mesh written vertex by vertex reads back
// exactly as written. Under a mirroring transform (negative determinant) each triangle's last two corners
// swap places, so that its faces keep facing outward.
//
// Buffers outside the file come from `readSibling`, by a name relative to the model's folder: an absolute
// name, a `..` segment or a scheme other than `data:` is refused before the callback is asked.
//
// Exceptions: none is relied on. The JSON parser runs in its non-throwing mode (the WebAssembly build
// has no exception catching, so a throw there would end the program), the nesting depth is checked before
// the document is built, and every count and offset is checked against the bytes before anything of that
// size is allocated. Only running out of memory is left to the allocator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "scene/mesh_store.h"

namespace kalvor {

// Reads the file `name` (relative to the model's folder, as the model names it after percent-decoding) whole
// into `bytes`; false with `cause` set when it cannot. The reader checks the name against the folder rule
// before it asks.
using SiblingFileReader = std::function<bool(const std::string& name, std::vector<uint8_t>& bytes, std::string& cause)>;

struct GltfTriangle {
  uint32_t a, b, c;
};

// What the scene holds, for the warning line.
struct GltfReadCounts {
  uint64_t trianglesFound = 0;      // triangles of every primitive instance drawn as triangles
  uint64_t verticesFound = 0;       // positions of those instances
  uint32_t primitivesSkipped = 0;   // primitive instances of other modes (points, lines)
  uint64_t trianglesOutOfRange = 0; // read triangles naming a vertex their primitive does not have (dropped)
  bool cut = false;                 // more vertices or triangles than the cap
};

struct GltfReadResult {
  LargeArray<Float3> positions;
  std::vector<GltfTriangle> triangles;  // indices into positions
  GltfReadCounts counts;
  std::string error;  // empty when the file was read
};

// The 12-byte binary container header ("glTF", version, length) starts the image.
bool StartsWithGlbMagic(const uint8_t* bytes, size_t size);

// Reads the model in `bytes` (a `.glb`, or a `.gltf` JSON text). At most `cap` vertices and `cap` triangles
// are kept, by the store's rule: the first `cap` positions of the instanced vertex stream, and of the first
// `cap` triangles those that lie wholly on kept positions. The counts are of the whole scene, taken before
// anything is expanded.
GltfReadResult ReadGltfMesh(const uint8_t* bytes, size_t size, const SiblingFileReader& readSibling, uint32_t cap);

}  // namespace kalvor
