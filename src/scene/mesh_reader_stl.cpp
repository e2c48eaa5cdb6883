#include "scene/mesh_reader_stl.h"

#include <cstring>
#include <vector>

#include "common/fixed_point.h"
#include "scene/byte_reader.h"
#include "scene/text_scan.h"

namespace kalvor {

namespace {

constexpr uint64_t HeaderBytes = 84;  // 80 bytes of header text and the 32-bit triangle count
constexpr uint64_t TriangleBytes = 50;  // normal, three corners (12 floats) and a 16-bit attribute

// Welds corners by the bits of their position: an open-addressing table of vertex indices, grown at half full.
class Welder {
 public:
  explicit Welder(MeshGeometry& geometry) : geometry_(geometry), table_(1024, Empty) {}

  // The vertex of a corner at file position (x, y, z), added at the end when new.
  uint32_t VertexOf(uint32_t x, uint32_t y, uint32_t z) {
    const Key key{x, y, z};
    size_t slot = Hash(key) & (table_.size() - 1);
    while (table_[slot] != Empty) {
      if (keys_[table_[slot]] == key) return table_[slot];
      slot = (slot + 1) & (table_.size() - 1);
    }
    const uint32_t index = static_cast<uint32_t>(keys_.size());
    keys_.push_back(key);
    // File axes (x, y, z) become (y, z, x) of the store, as for a 3DS file; the bits are kept.
    geometry_.vertices.push_back(Float3{BitsToFloat(y), BitsToFloat(z), BitsToFloat(x)});
    table_[slot] = index;
    if (keys_.size() * 2 > table_.size()) Grow();
    return index;
  }

 private:
  static constexpr uint32_t Empty = 0xFFFFFFFFu;
  struct Key {
    uint32_t x, y, z;
    bool operator==(const Key& o) const { return x == o.x && y == o.y && z == o.z; }
  };
  static size_t Hash(const Key& k) {
    uint64_t h = k.x * 0x9E3779B97F4A7C15ull;
    h ^= (h >> 29) ^ (k.y * 0xBF58476D1CE4E5B9ull);
    h ^= (h >> 31) ^ (k.z * 0x94D049BB133111EBull);
    return static_cast<size_t>(h ^ (h >> 32));
  }
  void Grow() {
    std::vector<uint32_t> bigger(table_.size() * 2, Empty);
    for (uint32_t index = 0; index < keys_.size(); ++index) {
      size_t slot = Hash(keys_[index]) & (bigger.size() - 1);
      while (bigger[slot] != Empty) slot = (slot + 1) & (bigger.size() - 1);
      bigger[slot] = index;
    }
    table_.swap(bigger);
  }

  MeshGeometry& geometry_;
  std::vector<uint32_t> table_;
  std::vector<Key> keys_;
};

void ReadBinary(const uint8_t* bytes, size_t size, MeshGeometry& geometry) {
  const ByteImage image{bytes, static_cast<uint32_t>(size)};
  uint32_t count = 0;
  ReadU32(image, 80, count);
  geometry.faces.reserve(count);
  Welder welder(geometry);
  for (uint64_t t = 0; t < count; ++t) {
    const uint64_t at = HeaderBytes + t * TriangleBytes + 12;  // the corners after the facet normal
    uint32_t corner[3];
    for (int k = 0; k < 3; ++k) {
      uint32_t x = 0, y = 0, z = 0;
      ReadU32(image, at + 12 * k, x);
      ReadU32(image, at + 12 * k + 4, y);
      ReadU32(image, at + 12 * k + 8, z);
      corner[k] = welder.VertexOf(x, y, z);
    }
    geometry.faces.push_back(FaceIndices{corner[0], corner[1], corner[2]});
  }
}

bool Fail(ModelReadError& error, uint64_t line, std::string cause) {
  error.line = line;
  error.cause = std::move(cause);
  return false;
}

bool ReadAscii(const uint8_t* bytes, size_t size, MeshGeometry& geometry, ModelReadError& error) {
  TextLines lines(bytes, size);
  Welder welder(geometry);
  std::vector<uint32_t> loop;
  bool inLoop = false;
  while (lines.Next()) {
    if (lines.AtLineEnd()) continue;
    const uint64_t line = lines.LineNumber();
    const std::string word = lines.Word();
    if (word == "vertex") {
      if (!inLoop) return Fail(error, line, "a vertex outside 'outer loop'");
      float v[3];
      for (float& c : v) {
        if (!lines.Float(c)) return Fail(error, line, "'" + lines.Peek() + "' is not a number");
      }
      loop.push_back(welder.VertexOf(FloatToBits(v[0]), FloatToBits(v[1]), FloatToBits(v[2])));
    } else if (word == "outer") {
      if (!lines.NextIs("loop")) return Fail(error, line, "'outer' without 'loop'");
      inLoop = true;
      loop.clear();
    } else if (word == "endloop") {
      // A polygon fanned from its first corner; fewer than three corners make no triangle.
      for (size_t k = 2; k < loop.size(); ++k) geometry.faces.push_back(FaceIndices{loop[0], loop[k - 1], loop[k]});
      inLoop = false;
    } else if (word == "solid" || word == "endsolid" || word == "facet" || word == "endfacet") {
      continue;  // names and facet normals are not read
    } else {
      return Fail(error, line, "unexpected '" + word.substr(0, 20) + "'");
    }
  }
  return true;
}

}  // namespace

bool IsBinaryStl(const uint8_t* bytes, size_t size) {
  if (size < HeaderBytes) return false;
  const ByteImage image{bytes, static_cast<uint32_t>(size)};
  uint32_t count = 0;
  ReadU32(image, 80, count);
  const uint64_t needed = HeaderBytes + TriangleBytes * count;
  return size >= needed && size - needed <= StlTailBytes;
}

bool IsAsciiStl(const uint8_t* bytes, size_t size) {
  size_t i = 0;
  while (i < size && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n')) ++i;
  return size - i >= 5 && std::memcmp(bytes + i, "solid", 5) == 0 &&
         (size - i == 5 || bytes[i + 5] == ' ' || bytes[i + 5] == '\t' || bytes[i + 5] == '\r' || bytes[i + 5] == '\n');
}

bool ReadStlGeometry(const uint8_t* bytes, size_t size, MeshGeometry& geometry, ModelReadError& error) {
  geometry = MeshGeometry{};
  error.format = ModelFormat::Stl;
  if (IsBinaryStl(bytes, size)) {
    ReadBinary(bytes, size, geometry);
    return true;
  }
  if (IsAsciiStl(bytes, size)) return ReadAscii(bytes, size, geometry, error);
  uint32_t count = 0;
  ReadU32(ByteImage{bytes, static_cast<uint32_t>(size)}, 80, count);
  char text[160];
  std::snprintf(text, sizeof text,
                "neither binary (the header counts %u triangles, which take %llu bytes; the file has %zu) nor ASCII "
                "(it does not start with 'solid')",
                count, static_cast<unsigned long long>(HeaderBytes + TriangleBytes * count), size);
  error.cause = text;
  return false;
}

}  // namespace kalvor
