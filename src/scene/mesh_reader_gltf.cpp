// glTF 2.0 reader: the document is parsed by the header-only glTF library (compiled here, and only here),
// with no image decoder, no file system of its own and no exceptions; the scene walk, the accessor checks
// and the expansion into positions and triangles are ours.
#include "scene/mesh_reader_gltf.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <utility>

// The library's writers (never called here) name std::ofstream even without its file system.
#include <fstream>

#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NO_FS
#define TINYGLTF_NOEXCEPTION
#include <tiny_gltf.h>

namespace kalvor {
namespace {

constexpr uint32_t GlbMagic = 0x46546C67u;     // "glTF"
constexpr uint32_t GlbJsonChunk = 0x4E4F534Au;  // "JSON"
constexpr uint32_t GlbBinChunk = 0x004E4942u;   // "BIN\0"
// Deeper documents are refused before they are built: the library converts extras and extensions
// recursively, and the WebAssembly stack is small.
constexpr int MaxJsonDepth = 64;

const char* const CompressionExtensions[] = {"KHR_draco_mesh_compression", "EXT_meshopt_compression",
                                             "KHR_meshopt_compression"};

uint32_t LoadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// ---- The JSON text, checked before the library builds it ------------------------------------------------

using Json = nlohmann::json;

// A pass over the text without building it: syntax (with the parser's line and column), depth, the
// compression extensions, and whether the top level has an "images" member.
struct JsonCheck {
  int depth = 0;
  bool tooDeep = false;
  bool topLevelImages = false;
  std::string compression;  // the first compression extension named anywhere
  std::string syntaxError;
  std::string topKey;      // the member of the top-level object being read
  std::string memberKey;   // the member of an element of a top-level array being read
  bool emptyBuffer = false;  // a buffer with a byteLength of 0 (the library would index its empty data)
  std::string lastKey;       // the member being read, at any depth
  std::string tooLarge;      // a size or offset past 32 bits, which the WebAssembly build's size_t would cut

  bool null() { return true; }
  bool boolean(bool) { return true; }
  bool number_integer(Json::number_integer_t v) { return Count(v == 0); }
  bool number_unsigned(Json::number_unsigned_t v) {
    if (v > 0xFFFFFFFFu && tooLarge.empty() &&
        (lastKey == "count" || lastKey == "byteOffset" || lastKey == "byteLength" || lastKey == "byteStride")) {
      tooLarge = lastKey + " " + std::to_string(v);
    }
    return Count(v == 0);
  }
  bool number_float(Json::number_float_t, const Json::string_t&) { return true; }
  bool string(Json::string_t& s) { return Note(s); }
  bool binary(Json::binary_t&) { return true; }
  bool start_object(std::size_t) { return Enter(); }
  bool end_object() { --depth; return true; }
  bool start_array(std::size_t) { return Enter(); }
  bool end_array() { --depth; return true; }
  bool key(Json::string_t& k) {
    if (depth == 1) {
      topKey = k;
      if (k == "images") topLevelImages = true;
    }
    if (depth == 3) memberKey = k;
    lastKey = k;
    return Note(k);
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    syntaxError = e.what();
    const std::string::size_type tag = syntaxError.find("] ");
    if (syntaxError.rfind("[json.exception.", 0) == 0 && tag != std::string::npos) syntaxError.erase(0, tag + 2);
    return false;
  }

 private:
  bool Count(bool zero) {
    if (zero && depth == 3 && topKey == "buffers" && memberKey == "byteLength") emptyBuffer = true;
    return true;
  }
  bool Enter() {
    if (++depth > MaxJsonDepth) {
      tooDeep = true;
      return false;
    }
    return true;
  }
  bool Note(const std::string& s) {
    if (compression.empty()) {
      for (const char* name : CompressionExtensions) {
        if (s == name) compression = name;
      }
    }
    return true;
  }
};

// Offsets of the text between `from` and the end of the JSON string that starts there (at its quote).
size_t SkipString(const char* text, size_t size, size_t at) {
  for (++at; at < size; ++at) {
    if (text[at] == '\\') ++at;
    else if (text[at] == '"') return at + 1;
  }
  return size;
}

size_t SkipSpace(const char* text, size_t size, size_t at) {
  while (at < size && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) ++at;
  return at;
}

// Past the value at `at` of a document already known to be well formed.
size_t SkipValue(const char* text, size_t size, size_t at) {
  int depth = 0;
  while (at < size) {
    const char c = text[at];
    if (c == '"') {
      at = SkipString(text, size, at);
      if (depth == 0) return at;
      continue;
    }
    if (c == '{' || c == '[') ++depth;
    else if (c == '}' || c == ']') {
      --depth;
      if (depth == 0) return at + 1;
      if (depth < 0) return at;
    } else if (depth == 0 && (c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
      return at;
    }
    ++at;
  }
  return at;
}

// Replaces the value of every top-level "images" member of a well-formed document by an empty array padded
// with spaces, so that no image is ever decoded, and every offset after it stays where it was.
void BlankTopLevelImages(char* text, size_t size) {
  size_t at = 0;
  if (size >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) at = 3;
  at = SkipSpace(text, size, at);
  if (at >= size || text[at] != '{') return;
  ++at;
  while (true) {
    at = SkipSpace(text, size, at);
    if (at >= size || text[at] != '"') return;
    const size_t keyStart = at;
    at = SkipString(text, size, at);
    Json key = Json::parse(text + keyStart, text + at, nullptr, false);
    at = SkipSpace(text, size, at);
    if (at >= size || text[at] != ':') return;
    at = SkipSpace(text, size, at + 1);
    const size_t valueStart = at;
    at = SkipValue(text, size, at);
    if (key.is_string() && key.get_ref<const std::string&>() == "images" && at - valueStart >= 2) {
      std::memset(text + valueStart, ' ', at - valueStart);
      text[valueStart] = '[';
      text[valueStart + 1] = ']';
    }
    at = SkipSpace(text, size, at);
    if (at >= size || text[at] != ',') return;
    ++at;
  }
}

// The checks of JsonCheck; an error text, or empty.
std::string CheckJson(const char* text, size_t size, bool& hasImages) {
  JsonCheck check;
  const bool ok = Json::sax_parse(text, text + size, &check);
  if (check.tooDeep) return "the JSON is nested deeper than " + std::to_string(MaxJsonDepth) + " levels";
  if (!ok) return "malformed JSON: " + (check.syntaxError.empty() ? std::string("parse error") : check.syntaxError);
  if (!check.compression.empty()) {
    return "uses " + check.compression + ", a compression this reader does not decode";
  }
  if (check.emptyBuffer) return "a buffer has a byteLength of 0";
  if (!check.tooLarge.empty()) return "the " + check.tooLarge + " is past 4294967295";
  hasImages = check.topLevelImages;
  return {};
}

// ---- Buffers beside the model -----------------------------------------------------------------------------

// Why a buffer name cannot be read from the model's folder, or empty when it can.
std::string FolderRuleViolation(const std::string& name) {
  if (name.empty()) return "a buffer has no file name";
  if (name.find('\0') != std::string::npos) return "the buffer name holds a zero byte";
  if (name[0] == '/' || name[0] == '\\') return "the buffer '" + name + "' has an absolute path";
  const std::string::size_type colon = name.find(':');
  if (colon != std::string::npos && name.find_first_of("/\\") > colon) {
    return "the buffer '" + name + "' is not in the model's folder (only data: addresses are read)";
  }
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0) {
      return "the buffer '" + name + "' is outside the model's folder";
    }
    start = end + 1;
  }
  return {};
}

// The library's file callbacks, answered from the sibling reader under the folder rule. The library asks
// for a name as written and, failing that, for "./name"; both are the same file.
struct SiblingFiles {
  const SiblingFileReader* reader = nullptr;
  std::map<std::string, std::vector<uint8_t>> read;
  std::string error;  // the first refusal or missing file

  static std::string Plain(std::string name) {
    while (name.rfind("./", 0) == 0) name.erase(0, 2);
    return name;
  }

  static bool Exists(const std::string& path, void* user) {
    SiblingFiles& self = *static_cast<SiblingFiles*>(user);
    const std::string name = Plain(path);
    if (self.read.count(name) != 0) return true;
    if (!self.error.empty()) return false;
    self.error = FolderRuleViolation(name);
    if (!self.error.empty()) return false;
    std::vector<uint8_t> bytes;
    std::string cause;
    if (!*self.reader || !(*self.reader)(name, bytes, cause)) {
      self.error = "the buffer file '" + name + "' cannot be read" + (cause.empty() ? "" : " (" + cause + ")");
      return false;
    }
    self.read.emplace(name, std::move(bytes));
    return true;
  }
  static std::string Expand(const std::string& path, void*) { return path; }
  static bool Read(std::vector<unsigned char>* out, std::string*, const std::string& path, void* user) {
    SiblingFiles& self = *static_cast<SiblingFiles*>(user);
    auto found = self.read.find(Plain(path));
    if (found == self.read.end()) return false;
    out->swap(found->second);
    self.read.erase(found);
    return true;
  }
  static bool Write(std::string*, const std::string&, const std::vector<unsigned char>&, void*) { return false; }
};

bool SkipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*) {
  return true;
}

// ---- The scene ----------------------------------------------------------------------------------------------

using Matrix = std::array<double, 16>;  // column-major, as the file stores it
constexpr Matrix Identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix m{};
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[k * 4 + r] * b[c * 4 + k];
      m[c * 4 + r] = sum;
    }
  }
  return m;
}

// The node's own transform: its matrix, or translation * rotation * scale.
std::string LocalMatrix(const tinygltf::Node& node, int index, Matrix& m) {
  const std::string where = "node " + std::to_string(index);
  if (!node.matrix.empty()) {
    if (node.matrix.size() != 16) return where + ": a matrix needs 16 numbers";
    std::copy(node.matrix.begin(), node.matrix.end(), m.begin());
    return {};
  }
  if (!node.translation.empty() && node.translation.size() != 3) return where + ": a translation needs 3 numbers";
  if (!node.rotation.empty() && node.rotation.size() != 4) return where + ": a rotation needs 4 numbers";
  if (!node.scale.empty() && node.scale.size() != 3) return where + ": a scale needs 3 numbers";
  const double t[3] = {node.translation.empty() ? 0 : node.translation[0],
                       node.translation.empty() ? 0 : node.translation[1],
                       node.translation.empty() ? 0 : node.translation[2]};
  const double s[3] = {node.scale.empty() ? 1 : node.scale[0], node.scale.empty() ? 1 : node.scale[1],
                       node.scale.empty() ? 1 : node.scale[2]};
  const double x = node.rotation.empty() ? 0 : node.rotation[0];
  const double y = node.rotation.empty() ? 0 : node.rotation[1];
  const double z = node.rotation.empty() ? 0 : node.rotation[2];
  const double w = node.rotation.empty() ? 1 : node.rotation[3];
  const double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                          {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                          {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
  for (int c = 0; c < 3; ++c) {
    for (int row = 0; row < 3; ++row) m[c * 4 + row] = r[row][c] * s[c];
    m[c * 4 + 3] = 0;
  }
  m[12] = t[0];
  m[13] = t[1];
  m[14] = t[2];
  m[15] = 1;
  return {};
}

struct MeshUse {
  int mesh;
  Matrix world;
};

// The nodes of the scene in depth-first order with their world transforms, each node at most once: a node
// with two parents (or listed as a root and as a child) and a cycle are errors.
std::string WalkScene(const tinygltf::Model& model, std::vector<MeshUse>& uses) {
  const size_t nodeCount = model.nodes.size();
  std::vector<int> parent(nodeCount, -1);
  for (size_t n = 0; n < nodeCount; ++n) {
    for (int child : model.nodes[n].children) {
      if (child < 0 || static_cast<size_t>(child) >= nodeCount) {
        return "node " + std::to_string(n) + " names a child node " + std::to_string(child) + " that does not exist";
      }
      if (parent[child] != -1) return "node " + std::to_string(child) + " has two parents";
      parent[child] = static_cast<int>(n);
    }
  }
  // With one parent at most, a node that no walk up from it leaves the graph lies on a cycle.
  std::vector<uint8_t> state(nodeCount, 0);  // 0 unknown, 1 on the current walk, 2 reaches a root
  for (size_t n = 0; n < nodeCount; ++n) {
    std::vector<size_t> walk;
    size_t at = n;
    while (state[at] == 0) {
      state[at] = 1;
      walk.push_back(at);
      if (parent[at] < 0) break;
      at = static_cast<size_t>(parent[at]);
    }
    if (state[at] == 1 && parent[at] >= 0) return "the node graph has a cycle through node " + std::to_string(at);
    for (size_t w : walk) state[w] = 2;
  }

  std::vector<int> roots;
  const int sceneIndex = model.defaultScene >= 0 ? model.defaultScene : model.scenes.empty() ? -1 : 0;
  if (sceneIndex >= 0) {
    if (static_cast<size_t>(sceneIndex) >= model.scenes.size()) {
      return "the default scene " + std::to_string(sceneIndex) + " does not exist";
    }
    std::vector<uint8_t> listed(nodeCount, 0);
    for (int root : model.scenes[sceneIndex].nodes) {
      if (root < 0 || static_cast<size_t>(root) >= nodeCount) {
        return "the scene names a node " + std::to_string(root) + " that does not exist";
      }
      if (parent[root] != -1 || listed[root]) return "node " + std::to_string(root) + " has two parents";
      listed[root] = 1;
      roots.push_back(root);
    }
  } else {
    for (size_t n = 0; n < nodeCount; ++n) {
      if (parent[n] < 0) roots.push_back(static_cast<int>(n));
    }
  }

  struct Pending {
    int node;
    Matrix parentWorld;
  };
  std::vector<Pending> stack;
  for (auto root = roots.rbegin(); root != roots.rend(); ++root) stack.push_back({*root, Identity});
  while (!stack.empty()) {
    const Pending top = stack.back();
    stack.pop_back();
    const tinygltf::Node& node = model.nodes[top.node];
    Matrix local = Identity;
    std::string error = LocalMatrix(node, top.node, local);
    if (!error.empty()) return error;
    const Matrix world = top.parentWorld == Identity ? local : local == Identity ? top.parentWorld
                                                                                 : Multiply(top.parentWorld, local);
    if (node.mesh >= 0) {
      if (static_cast<size_t>(node.mesh) >= model.meshes.size()) {
        return "node " + std::to_string(top.node) + " names a mesh " + std::to_string(node.mesh) +
               " that does not exist";
      }
      uses.push_back({node.mesh, world});
    }
    for (auto child = node.children.rbegin(); child != node.children.rend(); ++child) {
      stack.push_back({*child, world});
    }
  }
  return {};
}

// ---- Accessors ----------------------------------------------------------------------------------------------

int ComponentBytes(int type) {
  switch (type) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT: return 4;
    default: return 0;
  }
}

// A run of `count` elements of `elementBytes` each, `stride` apart, from `offset` of a buffer view: where it
// starts in its buffer, checked to lie within the view and the buffer.
struct ElementRun {
  const uint8_t* start = nullptr;  // null: no buffer view (all zeros)
  uint64_t stride = 0;
};

std::string LocateRun(const tinygltf::Model& model, const std::string& what, int viewIndex, uint64_t offset,
                      uint64_t count, uint64_t elementBytes, bool strided, ElementRun& run) {
  if (viewIndex < 0 || static_cast<size_t>(viewIndex) >= model.bufferViews.size()) {
    return what + " names a buffer view " + std::to_string(viewIndex) + " that does not exist";
  }
  const tinygltf::BufferView& view = model.bufferViews[viewIndex];
  if (view.buffer < 0 || static_cast<size_t>(view.buffer) >= model.buffers.size()) {
    return "buffer view " + std::to_string(viewIndex) + " names a buffer that does not exist";
  }
  const uint64_t bufferBytes = model.buffers[view.buffer].data.size();
  const uint64_t viewOffset = view.byteOffset;
  const uint64_t viewBytes = view.byteLength;
  if (viewOffset > bufferBytes || viewBytes > bufferBytes - viewOffset) {
    return "buffer view " + std::to_string(viewIndex) + " (" + std::to_string(viewBytes) + " bytes from " +
           std::to_string(viewOffset) + ") is larger than its buffer of " + std::to_string(bufferBytes) + " bytes";
  }
  const uint64_t stride = strided && view.byteStride != 0 ? view.byteStride : elementBytes;
  if (stride < elementBytes) {
    return "buffer view " + std::to_string(viewIndex) + " has a stride of " + std::to_string(stride) +
           " bytes, less than its " + std::to_string(elementBytes) + "-byte elements";
  }
  // The last element ends at offset + stride * (count - 1) + elementBytes, which must not pass the view.
  const bool fits = count == 0 ? offset <= viewBytes
                               : offset <= viewBytes && elementBytes <= viewBytes - offset &&
                                     (count - 1) <= (viewBytes - offset - elementBytes) / stride;
  if (!fits) {
    return what + " (" + std::to_string(count) + " elements of " + std::to_string(elementBytes) + " bytes from " +
           std::to_string(offset) + ") is larger than its buffer view of " + std::to_string(viewBytes) + " bytes";
  }
  run.start = model.buffers[view.buffer].data.data() + viewOffset + offset;
  run.stride = stride;
  return {};
}

// An accessor's element layout checked against the bytes, its sparse part included.
struct CheckedAccessor {
  uint64_t count = 0;
  int componentType = 0;
  int components = 0;
  bool normalized = false;
  ElementRun base;
  uint64_t sparseCount = 0;
  int sparseIndexType = 0;
  ElementRun sparseIndices;
  ElementRun sparseValues;
};

std::string CheckAccessor(const tinygltf::Model& model, int index, bool positions, CheckedAccessor& out) {
  const std::string what = "accessor " + std::to_string(index);
  if (index < 0 || static_cast<size_t>(index) >= model.accessors.size()) return what + " does not exist";
  const tinygltf::Accessor& a = model.accessors[index];
  out.count = a.count;
  out.componentType = a.componentType;
  out.normalized = a.normalized;
  if (positions) {
    if (a.type != TINYGLTF_TYPE_VEC3) return what + ": positions must be three-component vectors";
    const bool allowed = a.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT ||
                         (ComponentBytes(a.componentType) <= 2 && ComponentBytes(a.componentType) > 0);
    if (!allowed) return what + ": positions of component type " + std::to_string(a.componentType) + " are not read";
    out.components = 3;
  } else {
    if (a.type != TINYGLTF_TYPE_SCALAR) return what + ": indices must be scalars";
    const int t = a.componentType;
    if (t != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE && t != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
        t != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT) {
      return what + ": indices of component type " + std::to_string(t) + " are not read";
    }
    out.components = 1;
  }
  const uint64_t elementBytes = static_cast<uint64_t>(ComponentBytes(a.componentType)) * out.components;
  if (a.bufferView >= 0) {
    std::string error = LocateRun(model, what, a.bufferView, a.byteOffset, out.count, elementBytes, true, out.base);
    if (!error.empty()) return error;
  }  // without a buffer view the elements are zeros (and the sparse values)
  if (a.sparse.isSparse) {
    if (a.sparse.count < 0 || static_cast<uint64_t>(a.sparse.count) > out.count) {
      return what + ": " + std::to_string(a.sparse.count) + " sparse values for " + std::to_string(out.count) +
             " elements";
    }
    out.sparseCount = static_cast<uint64_t>(a.sparse.count);
    out.sparseIndexType = a.sparse.indices.componentType;
    const int indexBytes = ComponentBytes(out.sparseIndexType);
    if (indexBytes == 0 || out.sparseIndexType == TINYGLTF_COMPONENT_TYPE_FLOAT ||
        out.sparseIndexType == TINYGLTF_COMPONENT_TYPE_BYTE || out.sparseIndexType == TINYGLTF_COMPONENT_TYPE_SHORT) {
      return what + ": sparse indices of component type " + std::to_string(out.sparseIndexType) + " are not read";
    }
    if (a.sparse.indices.byteOffset < 0 || a.sparse.values.byteOffset < 0) return what + ": a negative sparse offset";
    std::string error = LocateRun(model, what + "'s sparse indices", a.sparse.indices.bufferView,
                                  static_cast<uint64_t>(a.sparse.indices.byteOffset), out.sparseCount,
                                  static_cast<uint64_t>(indexBytes), false, out.sparseIndices);
    if (error.empty()) {
      error = LocateRun(model, what + "'s sparse values", a.sparse.values.bufferView,
                        static_cast<uint64_t>(a.sparse.values.byteOffset), out.sparseCount, elementBytes, false,
                        out.sparseValues);
    }
    if (!error.empty()) return error;
  }
  return {};
}

uint32_t ReadIndex(const uint8_t* p, int type) {
  switch (type) {
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return p[0];
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return static_cast<uint32_t>(p[0] | (p[1] << 8));
    default: return LoadU32(p);
  }
}

float ReadComponent(const uint8_t* p, int type, bool normalized) {
  switch (type) {
    case TINYGLTF_COMPONENT_TYPE_FLOAT: {
      float f;
      std::memcpy(&f, p, 4);
      return f;
    }
    case TINYGLTF_COMPONENT_TYPE_BYTE: {
      const float c = static_cast<float>(static_cast<int8_t>(p[0]));
      return normalized ? std::max(c / 127.0f, -1.0f) : c;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: {
      const float c = static_cast<float>(p[0]);
      return normalized ? c / 255.0f : c;
    }
    case TINYGLTF_COMPONENT_TYPE_SHORT: {
      const float c = static_cast<float>(static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8))));
      return normalized ? std::max(c / 32767.0f, -1.0f) : c;
    }
    default: {
      const float c = static_cast<float>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
      return normalized ? c / 65535.0f : c;
    }
  }
}

// The first `limit` elements of a checked accessor, sparse values applied. Elements are 3 floats for
// positions and one index otherwise (stored in `indices`).
std::string ReadElements(const CheckedAccessor& a, uint64_t limit, std::vector<Float3>* positions,
                         std::vector<uint32_t>* indices) {
  const uint64_t n = std::min(limit, a.count);
  const int componentBytes = ComponentBytes(a.componentType);
  auto element = [&](const uint8_t* p, uint64_t i) {
    if (positions) {
      (*positions)[i] = {ReadComponent(p, a.componentType, a.normalized),
                         ReadComponent(p + componentBytes, a.componentType, a.normalized),
                         ReadComponent(p + 2 * componentBytes, a.componentType, a.normalized)};
    } else {
      (*indices)[i] = ReadIndex(p, a.componentType);
    }
  };
  if (positions) positions->assign(n, Float3{0, 0, 0});
  else indices->assign(n, 0);
  if (a.base.start) {
    for (uint64_t i = 0; i < n; ++i) element(a.base.start + i * a.base.stride, i);
  }
  for (uint64_t s = 0; s < a.sparseCount; ++s) {
    const uint64_t target = ReadIndex(a.sparseIndices.start + s * a.sparseIndices.stride, a.sparseIndexType);
    if (target >= a.count) {
      return "a sparse index " + std::to_string(target) + " is past the " + std::to_string(a.count) + " elements";
    }
    if (target < n) element(a.sparseValues.start + s * a.sparseValues.stride, target);
  }
  return {};
}

uint64_t TrianglesOf(int mode, uint64_t corners) {
  if (mode == TINYGLTF_MODE_TRIANGLES) return corners / 3;
  return corners >= 3 ? corners - 2 : 0;
}

bool DrawsTriangles(int mode) {
  return mode == TINYGLTF_MODE_TRIANGLES || mode == TINYGLTF_MODE_TRIANGLE_STRIP || mode == TINYGLTF_MODE_TRIANGLE_FAN;
}

// Corner indices of triangle `t` of a primitive, as the file's mode lays them out.
std::array<uint64_t, 3> Corners(int mode, uint64_t t) {
  if (mode == TINYGLTF_MODE_TRIANGLES) return {3 * t, 3 * t + 1, 3 * t + 2};
  if (mode == TINYGLTF_MODE_TRIANGLE_STRIP) {
    return (t % 2 == 0) ? std::array<uint64_t, 3>{t, t + 1, t + 2} : std::array<uint64_t, 3>{t + 1, t, t + 2};
  }
  return {t + 1, t + 2, 0};  // fan
}

struct CheckedPrimitive {
  int mode = 0;
  bool indexed = false;
  CheckedAccessor positions;
  CheckedAccessor indices;
  uint64_t triangles = 0;
};

// Every triangle primitive of every mesh the scene uses, checked; points and lines noted as skipped.
std::string CheckMeshes(const tinygltf::Model& model, const std::vector<MeshUse>& uses,
                        std::map<int, std::vector<CheckedPrimitive>>& meshes, std::map<int, uint32_t>& skipped) {
  for (const MeshUse& use : uses) {
    if (meshes.count(use.mesh) != 0) continue;
    std::vector<CheckedPrimitive>& checked = meshes[use.mesh];
    uint32_t& skips = skipped[use.mesh];
    const tinygltf::Mesh& mesh = model.meshes[use.mesh];
    for (size_t p = 0; p < mesh.primitives.size(); ++p) {
      const tinygltf::Primitive& primitive = mesh.primitives[p];
      if (!DrawsTriangles(primitive.mode)) {
        ++skips;
        continue;
      }
      const auto position = primitive.attributes.find("POSITION");
      if (position == primitive.attributes.end()) {
        return "mesh " + std::to_string(use.mesh) + ", primitive " + std::to_string(p) + " has no positions";
      }
      CheckedPrimitive c;
      c.mode = primitive.mode;
      std::string error = CheckAccessor(model, position->second, true, c.positions);
      if (error.empty() && primitive.indices >= 0) {
        c.indexed = true;
        error = CheckAccessor(model, primitive.indices, false, c.indices);
      }
      if (!error.empty()) return error;
      c.triangles = TrianglesOf(c.mode, c.indexed ? c.indices.count : c.positions.count);
      checked.push_back(c);
    }
  }
  return {};
}

// Counts of a hostile file can pass 2^64 over many instances; they stop at the largest value.
uint64_t SaturatingAdd(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

bool IsIdentity(const Matrix& m) { return m == Identity; }

// A transform whose linear part has a negative determinant (a mirror image).
bool Mirrors(const Matrix& m) {
  const double det = m[0] * (m[5] * m[10] - m[9] * m[6]) - m[4] * (m[1] * m[10] - m[9] * m[2]) +
                     m[8] * (m[1] * m[6] - m[5] * m[2]);
  return det < 0;
}

Float3 Transform(const Matrix& m, const Float3& p) {
  const double x = p.x, y = p.y, z = p.z;
  return {static_cast<float>(m[0] * x + m[4] * y + m[8] * z + m[12]),
          static_cast<float>(m[1] * x + m[5] * y + m[9] * z + m[13]),
          static_cast<float>(m[2] * x + m[6] * y + m[10] * z + m[14])};
}

// The scene's instances into positions and triangles, by the cap's rule.
std::string Expand(const std::vector<MeshUse>& uses, const std::map<int, std::vector<CheckedPrimitive>>& meshes,
                   uint32_t cap, GltfReadResult& out) {
  const uint64_t keptVertices = std::min<uint64_t>(out.counts.verticesFound, cap);
  const uint64_t readTriangles = std::min<uint64_t>(out.counts.trianglesFound, cap);
  out.positions.reserve(keptVertices);
  out.triangles.reserve(readTriangles);
  uint64_t vertexBase = 0;   // of the primitive instance in the vertex stream
  uint64_t triangleBase = 0; // in the triangle stream
  std::vector<Float3> local;
  std::vector<uint32_t> indices;
  for (const MeshUse& use : uses) {
    const bool mirrored = Mirrors(use.world);
    for (const CheckedPrimitive& p : meshes.at(use.mesh)) {
      if (vertexBase >= keptVertices && triangleBase >= readTriangles) return {};
      const uint64_t vertices = p.positions.count;
      const uint64_t keepHere = vertexBase < keptVertices ? std::min(vertices, keptVertices - vertexBase) : 0;
      const uint64_t trianglesHere =
          triangleBase < readTriangles ? std::min(p.triangles, readTriangles - triangleBase) : 0;
      // Positions are needed for the kept vertices only; triangles are tested against the whole primitive.
      std::string error = ReadElements(p.positions, keepHere, &local, nullptr);
      if (!error.empty()) return error;
      if (IsIdentity(use.world)) {
        out.positions.insert(out.positions.end(), local.begin(), local.end());
      } else {
        for (const Float3& v : local) out.positions.push_back(Transform(use.world, v));
      }
      if (trianglesHere > 0) {
        uint64_t cornersNeeded = 0;
        if (p.mode == TINYGLTF_MODE_TRIANGLES) cornersNeeded = 3 * trianglesHere;
        else cornersNeeded = trianglesHere + 2;
        if (p.indexed) {
          error = ReadElements(p.indices, cornersNeeded, nullptr, &indices);
          if (!error.empty()) return error;
        }
        for (uint64_t t = 0; t < trianglesHere; ++t) {
          const std::array<uint64_t, 3> corner = Corners(p.mode, t);
          uint64_t v[3];
          bool inRange = true;
          for (int k = 0; k < 3; ++k) {
            v[k] = p.indexed ? indices[corner[k]] : corner[k];
            inRange = inRange && v[k] < vertices;
          }
          if (!inRange) {
            ++out.counts.trianglesOutOfRange;
            continue;
          }
          if (std::max(v[0], std::max(v[1], v[2])) >= keepHere) continue;  // on a vertex past the cap
          // A mirroring transform turns the faces inside out: their corners are taken the other way round.
          if (mirrored) std::swap(v[1], v[2]);
          out.triangles.push_back({static_cast<uint32_t>(vertexBase + v[0]), static_cast<uint32_t>(vertexBase + v[1]),
                                   static_cast<uint32_t>(vertexBase + v[2])});
        }
      }
      vertexBase += vertices;
      triangleBase += p.triangles;
    }
  }
  return {};
}

// ---- The container ------------------------------------------------------------------------------------------

// The JSON chunk of a binary container, its framing checked.
std::string GlbJson(const uint8_t* bytes, size_t size, size_t& jsonStart, size_t& jsonBytes) {
  if (size < 20) return "the binary container is cut short (" + std::to_string(size) + " bytes)";
  const uint32_t version = LoadU32(bytes + 4);
  if (version != 2) return "the binary container is version " + std::to_string(version) + ", not 2";
  const uint64_t length = LoadU32(bytes + 8);
  if (length > size) {
    return "the binary container claims " + std::to_string(length) + " bytes but the file has " + std::to_string(size);
  }
  const uint64_t chunk = LoadU32(bytes + 12);
  if (LoadU32(bytes + 16) != GlbJsonChunk) return "the binary container does not start with its JSON chunk";
  if (chunk > length - 20) {
    return "the JSON chunk claims " + std::to_string(chunk) + " bytes, past the container's end";
  }
  const uint64_t after = 20 + chunk;
  if (after < length) {
    if (length - after < 8) return "the binary container has a cut chunk header after its JSON";
    const uint64_t bin = LoadU32(bytes + after);
    if (LoadU32(bytes + after + 4) != GlbBinChunk) return "the chunk after the JSON is not a BIN chunk";
    if (bin > length - after - 8) {
      return "the BIN chunk claims " + std::to_string(bin) + " bytes, past the container's end";
    }
  }
  jsonStart = 20;
  jsonBytes = static_cast<size_t>(chunk);
  return {};
}

std::string FirstLine(std::string text) {
  const std::string::size_type end = text.find('\n');
  if (end != std::string::npos) text.erase(end);
  return text;
}

std::string ReadDocument(const uint8_t* bytes, size_t size, const SiblingFileReader& readSibling,
                         tinygltf::Model& model) {
  if (size > 0xFFFFFFFFu) return "the file is larger than 4 GiB";
  const bool binary = StartsWithGlbMagic(bytes, size);
  size_t jsonStart = 0, jsonBytes = size;
  if (binary) {
    std::string error = GlbJson(bytes, size, jsonStart, jsonBytes);
    if (!error.empty()) return error;
  }
  bool hasImages = false;
  const char* json = reinterpret_cast<const char*>(bytes + jsonStart);
  std::string error = CheckJson(json, jsonBytes, hasImages);
  if (!error.empty()) return error;

  // A copy only when an image list must be blanked.
  std::vector<uint8_t> edited;
  const uint8_t* image = bytes;
  if (hasImages) {
    edited.assign(bytes, bytes + size);
    BlankTopLevelImages(reinterpret_cast<char*>(edited.data() + jsonStart), jsonBytes);
    image = edited.data();
  }

  SiblingFiles files;
  files.reader = &readSibling;
  tinygltf::TinyGLTF loader;
  loader.SetFsCallbacks({&SiblingFiles::Exists, &SiblingFiles::Expand, &SiblingFiles::Read, &SiblingFiles::Write,
                         &files});
  loader.SetImageLoader(&SkipImage, nullptr);
  std::string err, warn;
  const bool loaded =
      binary ? loader.LoadBinaryFromMemory(&model, &err, &warn, image, static_cast<unsigned>(size), "")
             : loader.LoadASCIIFromString(&model, &err, &warn, reinterpret_cast<const char*>(image),
                                          static_cast<unsigned>(size), "");
  if (!files.error.empty()) return files.error;
  if (!loaded) return err.empty() ? "not a glTF document" : FirstLine(err);
  return {};
}

}  // namespace

bool StartsWithGlbMagic(const uint8_t* bytes, size_t size) { return size >= 4 && LoadU32(bytes) == GlbMagic; }

GltfReadResult ReadGltfMesh(const uint8_t* bytes, size_t size, const SiblingFileReader& readSibling, uint32_t cap) {
  GltfReadResult result;
  auto fail = [&result](std::string error) {
    result.positions.clear();
    result.triangles.clear();
    result.error = std::move(error);
    return std::move(result);
  };
  try {
    tinygltf::Model model;
    std::string error = ReadDocument(bytes, size, readSibling, model);
    if (!error.empty()) return fail(error);

    std::vector<MeshUse> uses;
    error = WalkScene(model, uses);
    if (!error.empty()) return fail(error);
    std::map<int, std::vector<CheckedPrimitive>> meshes;
    std::map<int, uint32_t> skipped;
    error = CheckMeshes(model, uses, meshes, skipped);
    if (!error.empty()) return fail(error);

    // Counted over every instance before anything is expanded.
    for (const MeshUse& use : uses) {
      result.counts.primitivesSkipped += skipped[use.mesh];
      for (const CheckedPrimitive& p : meshes[use.mesh]) {
        result.counts.verticesFound = SaturatingAdd(result.counts.verticesFound, p.positions.count);
        result.counts.trianglesFound = SaturatingAdd(result.counts.trianglesFound, p.triangles);
      }
    }
    result.counts.cut = result.counts.verticesFound > cap || result.counts.trianglesFound > cap;
    error = Expand(uses, meshes, cap, result);
    if (!error.empty()) return fail(error);
  } catch (const std::bad_alloc&) {
    return fail("out of memory");
  } catch (const std::exception& e) {
    // Not expected: every input the library would throw on is refused before it. The web build has no
    // exception catching, so this net exists in the native build only.
    return fail(std::string("the glTF library failed: ") + e.what());
  }
  return result;
}

}  // namespace kalvor
