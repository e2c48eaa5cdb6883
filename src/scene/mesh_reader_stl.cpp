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

// Welds corners by the bits of their position: an open-addressing table of vertex indices, each beside 32 bits
// of its position's hash, grown at half full. A look-up reads a stored vertex only where the hashes agree, so a
// slot is 8 bytes (a million-vertex model's table is 8 MiB) and a corner touches one slot line and, when it names
// a known vertex, that vertex. The binary reader announces corners a few triangles ahead (Expect), so that the
// slots of a large model come in from memory while the corners before them are welded.
class Welder {
 public:
  // `expected`: about how many vertices will be added (the table starts at twice that; it grows past it).
  Welder(MeshGeometry& geometry, uint64_t expected) : geometry_(geometry), table_(TableSizeFor(expected)) {}

  // A corner as the table sees it: its position in the store's form and that position's hash.
  struct Corner {
    Float3 position;
    uint64_t hash;
  };
  // The corner at file position (x, y, z).
  static Corner CornerAt(uint32_t x, uint32_t y, uint32_t z) {
    const Float3 position = Stored(x, y, z);
    return Corner{position, Hash(position)};
  }

  // The vertex of a corner, added at the end when new.
  uint32_t VertexOf(const Corner& corner) {
    const uint32_t tag = static_cast<uint32_t>(corner.hash >> 32);
    const size_t mask = table_.size() - 1;
    for (size_t slot = corner.hash & mask;; slot = (slot + 1) & mask) {
      Slot& s = table_[slot];
      if (s.index == Empty) {
        const uint32_t index = static_cast<uint32_t>(geometry_.vertices.size());
        s = Slot{index, tag};
        geometry_.vertices.push_back(corner.position);
        if ((index + size_t{1}) * 2 > table_.size()) Grow();
        return index;
      }
      if (s.tag == tag && std::memcmp(&geometry_.vertices[s.index], &corner.position, sizeof(Float3)) == 0) {
        return s.index;
      }
    }
  }

  // A corner that VertexOf will be asked for soon: its slot is fetched now. Changes nothing.
  void Expect(const Corner& corner) const { __builtin_prefetch(&table_[corner.hash & (table_.size() - 1)]); }

 private:
  static constexpr uint32_t Empty = 0xFFFFFFFFu;
  struct Slot {
    uint32_t index = Empty;
    uint32_t tag = 0;  // the high half of the position's hash
  };
  static_assert(sizeof(Slot) == 8, "a slot is an index and a tag");

  // File axes (x, y, z) become (y, z, x) of the store, as for a 3DS file; the bits are kept. Positions are hashed
  // and compared in this stored form, so the table and the vertices it points to agree by construction.
  static Float3 Stored(uint32_t x, uint32_t y, uint32_t z) { return Float3{BitsToFloat(y), BitsToFloat(z), BitsToFloat(x)}; }
  static size_t TableSizeFor(uint64_t expected) {
    size_t size = 1024;
    while (size < 2 * expected && size < (size_t{1} << 26)) size *= 2;
    return size;
  }
  static uint64_t Hash(const Float3& p) {
    const uint64_t x = FloatToBits(p.x), y = FloatToBits(p.y), z = FloatToBits(p.z);
    uint64_t h = x * 0x9E3779B97F4A7C15ull;
    h ^= (h >> 29) ^ (y * 0xBF58476D1CE4E5B9ull);
    h ^= (h >> 31) ^ (z * 0x94D049BB133111EBull);
    return h ^ (h >> 32);
  }
  void Grow() {
    LargeArray<Slot> bigger(table_.size() * 2);
    const size_t mask = bigger.size() - 1;
    for (const Slot& s : table_) {
      if (s.index == Empty) continue;
      size_t slot = Hash(geometry_.vertices[s.index]) & mask;
      while (bigger[slot].index != Empty) slot = (slot + 1) & mask;
      bigger[slot] = s;
    }
    table_.swap(bigger);
  }

  MeshGeometry& geometry_;
  LargeArray<Slot> table_;
};

void ReadBinary(const uint8_t* bytes, size_t size, MeshGeometry& geometry) {
  uint32_t count = 0;
  ReadU32(ByteImage{bytes, static_cast<uint32_t>(size)}, 80, count);
  geometry.faces.reserve(count);
  // A closed mesh has about half as many vertices as triangles: room for that and a little more, so that such a
  // model's vertices are never moved while it is read.
  geometry.vertices.reserve(count / 2 + count / 16 + 16);
  Welder welder(geometry, count / 2);
  // The size has been checked against the count (IsBinaryStl): every triangle lies inside the image.
  auto cornersOf = [bytes, &welder](uint64_t t, Welder::Corner (&corners)[3]) {
    const uint8_t* p = bytes + HeaderBytes + t * TriangleBytes + 12;  // after the normal
    for (Welder::Corner& corner : corners) {
      corner = Welder::CornerAt(LoadU32(p), LoadU32(p + 4), LoadU32(p + 8));
      welder.Expect(corner);
      p += 12;
    }
  };
  // Each triangle's corners are read and their slots fetched this many triangles before they are welded: far
  // enough ahead for a slot of a table larger than the caches to arrive in time.
  constexpr uint64_t Ahead = 32;
  Welder::Corner ahead[Ahead][3];
  for (uint64_t t = 0; t < count && t < Ahead; ++t) cornersOf(t, ahead[t]);
  for (uint64_t t = 0; t < count; ++t) {
    Welder::Corner (&corners)[3] = ahead[t % Ahead];
    FaceIndices face;
    face.a = welder.VertexOf(corners[0]);
    face.b = welder.VertexOf(corners[1]);
    face.c = welder.VertexOf(corners[2]);
    geometry.faces.push_back(face);
    if (t + Ahead < count) cornersOf(t + Ahead, corners);
  }
}

bool Fail(ModelReadError& error, uint64_t line, std::string cause) {
  error.line = line;
  error.cause = std::move(cause);
  return false;
}

bool ReadAscii(const uint8_t* bytes, size_t size, MeshGeometry& geometry, ModelReadError& error) {
  TextLines lines(bytes, size);
  Welder welder(geometry, 0);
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
      loop.push_back(welder.VertexOf(Welder::CornerAt(FloatToBits(v[0]), FloatToBits(v[1]), FloatToBits(v[2]))));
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
