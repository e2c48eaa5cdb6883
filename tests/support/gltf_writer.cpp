/*
 * Turns a list of meshes and nodes into glTF 2.0 text plus one binary buffer, and packs the two
 * into a GLB when asked. Both writers go through Document, which appends the mesh data to the
 * buffer while it builds the JSON that describes it, so offsets and numbers in the text follow the
 * order of writing. The scene builders at the end supply input: one converts a 3DS sample, the
 * other arranges two samples under transformed nodes. Node, mesh and root references are plain
 * indices and are written without a check.
 */
#include "support/gltf_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kalvor::testing {

namespace {

// Callers choose the digits: 9 significant digits bring a float back exactly, 17 a double. Even
// the longest such double, sign and exponent included, fits the 40 characters.
std::string Number(double v, int digits) {
  char text[40];
  std::snprintf(text, sizeof text, "%.*g", digits, v);
  return text;
}

std::string List(const std::vector<double>& values, int digits) {
  std::string out = "[";
  for (size_t i = 0; i < values.size(); ++i) out += (i ? "," : "") + Number(values[i], digits);
  return out + "]";
}

// Pads with zero bytes to a multiple of 4: 6 bytes grow to 8, while 8 or 0 bytes stay as they are.
void Align4(Bytes& bin) {
  while (bin.size() % 4 != 0) bin.push_back(0);
}

// The document for `scene` with its buffer; `uri` empty for the binary container's own buffer.
GltfFiles Document(const GltfSceneData& scene, const std::string& uri) {
  GltfFiles files;
  std::string views, accessors, meshes;
  int viewCount = 0;
  // Appends one view and returns its index. The counter goes up only in the return, so it also
  // tells whether a comma is needed before the new entry.
  auto addView = [&](size_t offset, size_t bytes, int target) {
    views += std::string(viewCount ? "," : "") + "{\"buffer\":0,\"byteOffset\":" + std::to_string(offset) +
             ",\"byteLength\":" + std::to_string(bytes) + ",\"target\":" + std::to_string(target) + "}";
    return viewCount++;
  };
  for (size_t m = 0; m < scene.meshes.size(); ++m) {
    const GltfMeshData& mesh = scene.meshes[m];
    std::vector<double> low(3, 0.0), high(3, 0.0);
    for (size_t i = 0; i < mesh.positions.size(); ++i) {
      for (int k = 0; k < 3; ++k) {
        const double v = mesh.positions[i][k];
        // The first vertex sets both bounds, so the initial zeros cannot widen the box of a mesh
        // that lies away from the origin. They remain only for a mesh without positions.
        low[k] = i == 0 ? v : std::min(low[k], v);
        high[k] = i == 0 ? v : std::max(high[k], v);
      }
    }
    const size_t positionsAt = files.bin.size();
    for (const auto& p : mesh.positions) {
      for (float v : p) PutF32(files.bin, v);
    }
    const int positionView = addView(positionsAt, files.bin.size() - positionsAt, 34962);
    uint32_t largest = 0;
    for (const auto& t : mesh.triangles) largest = std::max({largest, t[0], t[1], t[2]});
    // The index width is chosen for each mesh from its largest index. An index of 70000 would come
    // out as 4464 in 16 bits, so such a mesh switches to 32.
    const bool wide = largest > 0xFFFF;
    const size_t indicesAt = files.bin.size();
    for (const auto& t : mesh.triangles) {
      for (uint32_t v : t) {
        if (wide) PutU32(files.bin, v);
        else PutU16(files.bin, static_cast<uint16_t>(v));
      }
    }
    const int indexView = addView(indicesAt, files.bin.size() - indicesAt, 34963);
    // An odd number of triangles with 16-bit indices ends off a 4-byte boundary: one triangle
    // takes 6 bytes. The next mesh's floats must start on a multiple of 4. The padding comes after
    // the view is recorded, so it is not counted in its length.
    Align4(files.bin);
    // Each mesh adds two accessors, positions first, so mesh 1 owns accessors 2 and 3. The
    // primitive below relies on this order.
    const size_t a = 2 * m;
    accessors += std::string(m ? "," : "") + "{\"bufferView\":" + std::to_string(positionView) +
                 ",\"componentType\":5126,\"count\":" + std::to_string(mesh.positions.size()) +
                 ",\"type\":\"VEC3\",\"min\":" + List(low, 9) + ",\"max\":" + List(high, 9) + "}," +
                 "{\"bufferView\":" + std::to_string(indexView) + ",\"componentType\":" + (wide ? "5125" : "5123") +
                 ",\"count\":" + std::to_string(3 * mesh.triangles.size()) + ",\"type\":\"SCALAR\"}";
    meshes += std::string(m ? "," : "") + "{\"primitives\":[{\"attributes\":{\"POSITION\":" + std::to_string(a) +
              "},\"indices\":" + std::to_string(a + 1) + ",\"mode\":4}]}";
  }
  std::string nodes;
  for (size_t n = 0; n < scene.nodes.size(); ++n) {
    const GltfNodeData& node = scene.nodes[n];
    std::string fields;
    // Puts a comma before every field but the first, so any mix of optional fields gives valid
    // JSON, and a node with none becomes {}.
    auto field = [&fields](const std::string& f) { fields += (fields.empty() ? "" : ",") + f; };
    if (node.mesh >= 0) field("\"mesh\":" + std::to_string(node.mesh));
    if (!node.children.empty()) {
      std::string children;
      for (size_t c = 0; c < node.children.size(); ++c) children += (c ? "," : "") + std::to_string(node.children[c]);
      field("\"children\":[" + children + "]");
    }
    if (!node.matrix.empty()) field("\"matrix\":" + List(node.matrix, 17));
    if (!node.translation.empty()) field("\"translation\":" + List(node.translation, 17));
    if (!node.rotation.empty()) field("\"rotation\":" + List(node.rotation, 17));
    if (!node.scale.empty()) field("\"scale\":" + List(node.scale, 17));
    nodes += std::string(n ? "," : "") + "{" + fields + "}";
  }
  std::string roots;
  for (size_t r = 0; r < scene.roots.size(); ++r) roots += (r ? "," : "") + std::to_string(scene.roots[r]);
  // The length is known only now, after the last mesh has been appended. Without a uri the buffer
  // stands for the container's BIN chunk.
  const std::string buffer = "{\"byteLength\":" + std::to_string(files.bin.size()) +
                             (uri.empty() ? "" : ",\"uri\":\"" + uri + "\"") + "}";
  files.json = "{\"asset\":{\"version\":\"2.0\",\"generator\":\"kalvor make_samples\"},\"scene\":0,"
               "\"scenes\":[{\"nodes\":[" + roots + "]}],\"nodes\":[" + nodes + "],\"meshes\":[" + meshes +
               "],\"accessors\":[" + accessors + "],\"bufferViews\":[" + views + "],\"buffers\":[" + buffer + "]}\n";
  return files;
}

}  // namespace

std::string Base64(const Bytes& bytes) {
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // Three bytes make 24 bits, cut into four 6-bit digits; missing bytes count as zero and their
    // digits become '='. The single byte 0x4D gives n = 0x4D0000, digits 19 and 16, hence "TQ==".
    const uint32_t n = (bytes[i] << 16) | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0) |
                       (i + 2 < bytes.size() ? bytes[i + 2] : 0);
    out += digits[(n >> 18) & 63];
    out += digits[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? digits[n & 63] : '=';
  }
  return out;
}

// The name goes into the JSON unescaped, so it must hold no quotes or backslashes. The caller has
// to store the buffer under it for the reference to resolve.
GltfFiles WriteGltf(const GltfSceneData& scene, const std::string& binName) { return Document(scene, binName); }

Bytes GlbOf(const std::string& json, const Bytes& bin) {
  // The JSON is padded with spaces, which keep it valid text, and the buffer with zeros.
  Bytes text(json.begin(), json.end());
  while (text.size() % 4 != 0) text.push_back(' ');
  Bytes body = bin;
  Align4(body);
  Bytes out;
  PutU32(out, 0x46546C67u);  // "glTF"
  PutU32(out, 2);
  // The total covers the 12-byte header and an 8-byte header for each chunk, with padded lengths.
  // A 5-byte text and a 6-byte buffer give 12 + 8 + 8 + 8 + 8 = 44.
  PutU32(out, static_cast<uint32_t>(12 + 8 + text.size() + (body.empty() ? 0 : 8 + body.size())));
  PutU32(out, static_cast<uint32_t>(text.size()));
  PutU32(out, 0x4E4F534Au);  // "JSON"
  out.insert(out.end(), text.begin(), text.end());
  if (!body.empty()) {
    PutU32(out, static_cast<uint32_t>(body.size()));
    PutU32(out, 0x004E4942u);  // "BIN\0"
    out.insert(out.end(), body.begin(), body.end());
  }
  return out;
}

Bytes WriteGlb(const GltfSceneData& scene) {
  const GltfFiles files = Document(scene, "");
  return GlbOf(files.json, files.bin);
}

GltfSceneData SceneFromSample(const SampleModel& model) {
  GltfSceneData scene;
  for (const SampleObject& object : model.objects) {
    GltfMeshData mesh;
    for (const FileVertex& v : object.vertices) mesh.positions.push_back({v.y, v.z, v.x});
    for (const FileFace& f : object.faces) mesh.triangles.push_back({f.a, f.b, f.c});
    // The index is taken before the node is pushed, so it is the new node's own; the mesh index
    // below works the same way.
    scene.roots.push_back(static_cast<int>(scene.nodes.size()));
    GltfNodeData node;
    node.mesh = static_cast<int>(scene.meshes.size());
    scene.nodes.push_back(node);
    scene.meshes.push_back(mesh);
  }
  return scene;
}

GltfSceneData TransformedNodesScene() {
  // The torus and the sphere of the samples, each a mesh of its own.
  GltfSceneData scene;
  // Only the meshes are kept. The nodes below take mesh 0 for the torus and mesh 1 for the sphere,
  // so the samples must come in that order, with a single object in the torus.
  for (const SampleModel& model : SampleModels()) {
    if (model.fileName != "torus.3ds" && model.fileName != "sphere.3ds") continue;
    const GltfSceneData one = SceneFromSample(model);
    scene.meshes.insert(scene.meshes.end(), one.meshes.begin(), one.meshes.end());
  }
  const double h = 0.70710678118654752;  // a quarter turn's half-angle cosine and sine
  GltfNodeData group;                     // node 0: a parent turned about Y, holding three children
  // A quarter turn about Y takes (x, y, z) to (z, y, -x), so the left torus at (-1.5, 0, 0) ends
  // up at (0, 0.25, 1.5).
  group.rotation = {0, h, 0, h};
  group.translation = {0, 0.25, 0};
  group.children = {1, 2, 3};
  GltfNodeData left;                      // node 1: the torus moved left and squashed
  left.mesh = 0;
  left.translation = {-1.5, 0, 0};
  left.scale = {1, 0.5, 1};
  GltfNodeData right;                     // node 2: the torus again, by a matrix (tilted about X)
  right.mesh = 0;
  // Four columns, the last one the translation. Here h serves directly as cosine and sine, so the
  // tilt is 45 degrees.
  right.matrix = {1, 0, 0, 0, 0, h, h, 0, 0, -h, h, 0, 1.5, 0, 0, 1};
  GltfNodeData small;                     // node 3: the sphere, small, above
  small.mesh = 1;
  small.translation = {0, 1.25, 0};
  small.scale = {0.4, 0.4, 0.4};
  GltfNodeData ground;                    // node 4: the sphere flattened into a disc below, a root of its own
  ground.mesh = 1;
  ground.translation = {0, -1, 0};
  ground.scale = {2, 0.1, 2};
  // The order must match the indices in group.children and in the roots. Nodes 1 to 3 are reached
  // through their parent and are therefore not roots.
  scene.nodes = {group, left, right, small, ground};
  scene.roots = {0, 4};
  return scene;
}

}  // namespace kalvor::testing
