/*
 * Builds eight small glTF 2.0 seeds as named byte strings. They share one 164-byte buffer and one
 * table of views and accessors, so each document adds only its own meshes, nodes and other
 * members. SharedBuffer makes the bytes, SharedViews describes them by fixed offsets, and Document
 * joins that table to a buffer entry and the document's members. GltfSeeds then packs the result
 * with the bytes into a binary container or keeps it as JSON text.
 */
#include "gltf_seeds.h"

#include "support/gltf_writer.h"
#include "support/model_writer.h"

namespace kalvor::testing {

namespace {

// One buffer of: five float positions (60 bytes), then the same five as normalized bytes (stride 4, 20 bytes),
// then u8 indices (8), u16 indices (16), u32 indices (32), sparse indices (u16, 4) and sparse values (24).
Bytes SharedBuffer() {
  // SharedViews addresses these bytes by literal offsets: 0, 60, 80, 88, 104, 136 and 140, ending
  // at 164. A block that grows moves all blocks after it, so those offsets must change too.
  Bytes b;
  const float p[15] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0.5f, 0.5f, 1};
  for (float v : p) PutF32(b, v);
  const uint8_t q[20] = {0, 0, 0, 0, 127, 0, 0, 0, 0, 127, 0, 0, 127, 127, 0, 0, 64, 64, 127, 0};
  b.insert(b.end(), q, q + 20);
  const uint8_t i8[8] = {0, 1, 2, 2, 1, 3, 3, 4};
  b.insert(b.end(), i8, i8 + 8);
  for (uint16_t v : {0, 1, 4, 1, 3, 4, 3, 2}) PutU16(b, v);
  // The last index, 9, is past the five positions; drawn as a fan in the modes document, it lands
  // in the final triangle 4, 9, 0.
  for (uint32_t v : {0u, 2u, 4u, 2u, 3u, 4u, 4u, 9u}) PutU32(b, v);
  PutU16(b, 1);
  PutU16(b, 3);
  for (float v : {9.f, 9.f, 9.f, -9.f, -9.f, -9.f}) PutF32(b, v);
  return b;
}

// Documents name accessors by their position here, so a new one belongs at the end. Accessor 5 is
// the float positions with elements 1 and 3 replaced; accessor 6 has no view, so its other three
// elements are zeros.
const char* const SharedViews =
    "\"bufferViews\":[{\"buffer\":0,\"byteLength\":60},"
    "{\"buffer\":0,\"byteOffset\":60,\"byteLength\":20,\"byteStride\":4},"
    "{\"buffer\":0,\"byteOffset\":80,\"byteLength\":8},{\"buffer\":0,\"byteOffset\":88,\"byteLength\":16},"
    "{\"buffer\":0,\"byteOffset\":104,\"byteLength\":32},{\"buffer\":0,\"byteOffset\":136,\"byteLength\":4},"
    "{\"buffer\":0,\"byteOffset\":140,\"byteLength\":24}],"
    "\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":5,\"type\":\"VEC3\"},"
    "{\"bufferView\":1,\"componentType\":5120,\"normalized\":true,\"count\":5,\"type\":\"VEC3\"},"
    "{\"bufferView\":2,\"componentType\":5121,\"count\":8,\"type\":\"SCALAR\"},"
    "{\"bufferView\":3,\"componentType\":5123,\"count\":8,\"type\":\"SCALAR\"},"
    "{\"bufferView\":4,\"componentType\":5125,\"count\":8,\"type\":\"SCALAR\"},"
    "{\"bufferView\":0,\"componentType\":5126,\"count\":5,\"type\":\"VEC3\",\"sparse\":{\"count\":2,"
    "\"indices\":{\"bufferView\":5,\"componentType\":5123},\"values\":{\"bufferView\":6}}},"
    "{\"componentType\":5126,\"count\":5,\"type\":\"VEC3\",\"sparse\":{\"count\":2,"
    "\"indices\":{\"bufferView\":5,\"componentType\":5123},\"values\":{\"bufferView\":6}}}]";

// rest must hold at least one JSON member and no comma at either end, since a comma is put before
// it. buffer is one object and becomes buffer 0.
std::string Document(const std::string& rest, const std::string& buffer) {
  return std::string("{\"asset\":{\"version\":\"2.0\"},\"buffers\":[") + buffer + "]," + SharedViews + "," + rest + "}";
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace

std::vector<FuzzSeed> GltfSeeds() {
  const Bytes bin = SharedBuffer();
  // Without a uri, buffer 0 of a binary container is its BIN chunk.
  const std::string inBin = "{\"byteLength\":" + std::to_string(bin.size()) + "}";
  const std::string asData = "{\"byteLength\":" + std::to_string(bin.size()) +
                             ",\"uri\":\"data:application/octet-stream;base64," + Base64(bin) + "\"}";
  auto glb = [&](const std::string& rest) { return GlbOf(Document(rest, inBin), bin); };

  // Eight u8 indices as triangles give 0 1 2 and 2 1 3, with 3 4 left over. The last primitive has
  // no mode, which means triangles.
  const std::string modes =
      "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0},\"indices\":2,\"mode\":4},"
      "{\"attributes\":{\"POSITION\":0},\"indices\":3,\"mode\":5},"
      "{\"attributes\":{\"POSITION\":0},\"indices\":4,\"mode\":6},"
      "{\"attributes\":{\"POSITION\":0},\"mode\":0},{\"attributes\":{\"POSITION\":0},\"mode\":1},"
      "{\"attributes\":{\"POSITION\":0}}]}],\"nodes\":[{\"mesh\":0}],\"scenes\":[{\"nodes\":[0]}],\"scene\":0";
  // Node 3 sits three levels deep, under a matrix node (columns first, 3 along x) and a root
  // turned 90 degrees about y. Both meshes are used by two nodes.
  const std::string nodes =
      "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0},\"indices\":3}]},"
      "{\"primitives\":[{\"attributes\":{\"POSITION\":1},\"indices\":2,\"mode\":5}]}],"
      "\"nodes\":[{\"children\":[1,2],\"rotation\":[0,0.70710678,0,0.70710678],\"translation\":[0,1,0]},"
      "{\"mesh\":0,\"scale\":[2,0.5,1]},{\"mesh\":0,\"matrix\":[1,0,0,0,0,0,1,0,0,-1,0,0,3,0,0,1],\"children\":[3]},"
      "{\"mesh\":1,\"scale\":[0.01,0.01,0.01]},{\"mesh\":1}],\"scenes\":[{\"nodes\":[0,4]}],\"scene\":0";
  const std::string sparse =
      "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":5},\"mode\":5},{\"attributes\":{\"POSITION\":6},"
      "\"indices\":3}]}],\"nodes\":[{\"mesh\":0}],\"scenes\":[{\"nodes\":[0]}]";
  const std::string extras =
      "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0},\"indices\":3,\"material\":0}]}],"
      "\"nodes\":[{\"mesh\":0,\"extras\":{\"a\":[1,{\"b\":[2,3]}]}}],"
      "\"images\":[{\"uri\":\"texture.png\"},{\"uri\":\"data:image/png;base64,iVBORw0KGgo=\"},{\"bufferView\":2,"
      "\"mimeType\":\"image/png\"}],\"textures\":[{\"source\":0}],\"samplers\":[{}],"
      "\"materials\":[{\"pbrMetallicRoughness\":{\"baseColorTexture\":{\"index\":0}}}],"
      "\"cameras\":[{\"type\":\"perspective\",\"perspective\":{\"yfov\":1,\"znear\":0.1}}],"
      "\"extensionsUsed\":[\"KHR_materials_unlit\"]";
  // The sibling seed names model.bin instead of carrying the bytes, and its 164 is written by hand
  // to match SharedBuffer.
  return {
      {"gltf_modes.glb", glb(modes)},
      {"gltf_nodes.glb", glb(nodes)},
      {"gltf_sparse.glb", glb(sparse)},
      {"gltf_extras.glb", glb(extras)},
      {"gltf_data_address.gltf", Text(Document(nodes, asData))},
      {"gltf_sibling_buffer.gltf", Text(Document(modes, "{\"byteLength\":164,\"uri\":\"model.bin\"}"))},
      {"gltf_no_scene.gltf",
       Text(Document("\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0}}]}],"
                     "\"nodes\":[{\"mesh\":0,\"children\":[1]},{\"mesh\":0}]",
                     asData))},
      {"gltf_draco.gltf", Text(Document(modes + ",\"extensionsRequired\":[\"KHR_draco_mesh_compression\"]", asData))},
  };
}

}  // namespace kalvor::testing
