/*
 * Turns PLY bytes into vertices and fanned triangles in two stages. ReadPlyGeometry first scans
 * the text header line by line into a list of elements with their properties in declared order,
 * and that list then tells the body readers how to decode what follows. The declared counts are
 * weighed against the remaining bytes by CountsFit, which has to run before either body reader
 * reserves memory for them. Reader carries the element list, the encoding and references to the
 * caller's geometry and error, so a failure partway through the body leaves the entries read so
 * far in the geometry.
 */
#include "scene/mesh_reader_ply.h"

#include <cstring>
#include <string>
#include <vector>

#include "common/fixed_point.h"
#include "scene/text_scan.h"

namespace kalvor {

namespace {

enum class Encoding { Ascii, Little, Big };
// None has two uses: the answer for a type name that is not known, and, as Property::count, the
// mark of a plain value.
enum class Type : uint8_t { I8, U8, I16, U16, I32, U32, F32, F64, None };

struct Property {
  std::string name;
  Type type = Type::None;   // the value's type, or a list's entry type
  Type count = Type::None;  // a list's count type; None for a plain value
};

// The properties stand in header order, which is also the order of the values inside one entry, so
// the body readers walk this list to find their place.
struct Element {
  std::string name;
  uint64_t count = 0;
  std::vector<Property> properties;
};

Type TypeNamed(const std::string& t) {
  static const struct {
    const char* name;
    Type type;
  } names[] = {{"char", Type::I8},     {"int8", Type::I8},     {"uchar", Type::U8},  {"uint8", Type::U8},
               {"short", Type::I16},   {"int16", Type::I16},   {"ushort", Type::U16}, {"uint16", Type::U16},
               {"int", Type::I32},     {"int32", Type::I32},   {"uint", Type::U32},  {"uint32", Type::U32},
               {"float", Type::F32},   {"float32", Type::F32}, {"double", Type::F64}, {"float64", Type::F64}};
  for (const auto& n : names) {
    if (t == n.name) return n.type;
  }
  return Type::None;
}

uint32_t SizeOf(Type t) {
  switch (t) {
    case Type::I8: case Type::U8: return 1;
    case Type::I16: case Type::U16: return 2;
    case Type::I32: case Type::U32: case Type::F32: return 4;
    case Type::F64: return 8;
    case Type::None: break;
  }
  return 0;
}

bool Fail(ModelReadError& error, uint64_t line, std::string cause) {
  error.line = line;
  error.cause = std::move(cause);
  return false;
}

// Binary values, bounded by the end of the body.
class BinaryBody {
 public:
  BinaryBody(const uint8_t* at, const uint8_t* end, bool big) : at_(at), end_(end), big_(big) {}
  uint64_t Left() const { return static_cast<uint64_t>(end_ - at_); }
  // The next value as a double (every PLY type converts exactly); false at the end of the body.
  bool Value(Type t, double& out) {
    const uint32_t n = SizeOf(t);
    if (Left() < n) return false;
    uint8_t b[8];
    // Puts the least significant byte first whatever the file's order. The big-endian bytes 01 02
    // give b = {02, 01} and u = 0x0102 = 258; read as little endian they would give 0x0201 = 513.
    for (uint32_t i = 0; i < n; ++i) b[i] = at_[big_ ? n - 1 - i : i];
    at_ += n;
    uint64_t u = 0;
    for (uint32_t i = 0; i < n; ++i) u |= static_cast<uint64_t>(b[i]) << (8 * i);
    switch (t) {
      // u holds the bare bits without a sign, and the cast to the signed type of the same width
      // brings it back: the byte 0xFF is 255 in u and -1 here.
      case Type::I8: out = static_cast<int8_t>(u); break;
      case Type::U8: out = static_cast<double>(u); break;
      case Type::I16: out = static_cast<int16_t>(u); break;
      case Type::U16: out = static_cast<double>(u); break;
      case Type::I32: out = static_cast<int32_t>(static_cast<uint32_t>(u)); break;
      case Type::U32: out = static_cast<double>(u); break;
      case Type::F32: out = BitsToFloat(static_cast<uint32_t>(u)); break;
      case Type::F64: {
        double d;
        std::memcpy(&d, &u, 8);
        out = d;
        break;
      }
      case Type::None: return false;
    }
    return true;
  }
  bool Skip(uint64_t bytes) {
    // Compared before moving, so that at_ never passes end_ and the subtraction in Left cannot go
    // negative.
    if (Left() < bytes) return false;
    at_ += bytes;
    return true;
  }

 private:
  const uint8_t* at_;
  const uint8_t* end_;
  bool big_;
};

// A face list's entry as a vertex index: out of range (ListEnd) unless a whole number from 0 to 2^32 - 2.
uint32_t IndexOf(double v) {
  // The range test comes first because converting a negative, huge or NaN double to an integer is
  // undefined; written as a negation, it also catches NaN. 2^32 - 1 is left out because it is
  // ListEnd itself. 7.0 gives 7, while 2.5 differs from its truncated 2 and gives ListEnd.
  if (!(v >= 0.0 && v < 4294967295.0) || v != static_cast<double>(static_cast<uint64_t>(v))) return ListEnd;
  return static_cast<uint32_t>(v);
}

// An aggregate with reference members: it is built with a braced list in the order of these
// fields, so reordering them means changing ReadPlyGeometry too.
struct Reader {
  std::vector<Element> elements;
  Encoding encoding = Encoding::Ascii;
  MeshGeometry& geometry;
  ModelReadError& error;
  std::vector<uint32_t> polygon;

  // Roles of an element's properties: x, y, z and the face list.
  struct Roles {
    // Positions in Element::properties; -1 means absent and matches no property.
    int x = -1, y = -1, z = -1, list = -1;
  };
  static Roles RolesOf(const Element& e) {
    Roles r;
    for (size_t i = 0; i < e.properties.size(); ++i) {
      const Property& p = e.properties[i];
      if (e.name == "vertex" && p.count == Type::None) {
        if (p.name == "x") r.x = static_cast<int>(i);
        if (p.name == "y") r.y = static_cast<int>(i);
        if (p.name == "z") r.z = static_cast<int>(i);
      }
      // The first list is taken provisionally, and a later one replaces it only if it bears one of
      // the two known names. With lists "flags" then "vertex_indices" the role goes from 0 to 1;
      // in the opposite order it stays at 0.
      if (e.name == "face" && p.count != Type::None &&
          (p.name == "vertex_indices" || p.name == "vertex_index" || r.list < 0)) {
        if (r.list < 0 || p.name == "vertex_indices" || p.name == "vertex_index") r.list = static_cast<int>(i);
      }
    }
    return r;
  }

  // Corners 5 6 7 8 give the triangles (5, 6, 7) and (5, 7, 8). A list of fewer than three corners
  // adds nothing.
  void AddPolygon() {
    for (size_t k = 2; k < polygon.size(); ++k) geometry.faces.push_back(FaceIndices{polygon[0], polygon[k - 1], polygon[k]});
  }

  // The fewest bytes (binary) or characters (ASCII: a digit and a separator per value) one entry takes.
  uint64_t LeastBytes(const Element& e) const {
    uint64_t n = 0;
    for (const Property& p : e.properties) {
      // A list may be empty, so only its count is certain to be there: a binary "list uchar int"
      // adds 1 byte, not 5.
      n += encoding == Encoding::Ascii ? 2 : SizeOf(p.count == Type::None ? p.type : p.count);
    }
    return n;
  }
  bool CountsFit(uint64_t left, uint64_t line) {
    for (const Element& e : elements) {
      const uint64_t least = LeastBytes(e);
      // Only an element without properties comes to 0, and the header check has already refused
      // those with entries; this also avoids dividing by zero.
      if (least == 0) continue;
      // Dividing instead of multiplying keeps a huge count from overflowing; once this test has
      // passed, the product below is at most `left`.
      if (e.count > left / least) {
        char text[200];
        std::snprintf(text, sizeof text, "%llu %s entries need at least %llu bytes; the file has %llu after its header",
                      static_cast<unsigned long long>(e.count), e.name.c_str(),
                      static_cast<unsigned long long>(e.count) * least, static_cast<unsigned long long>(left));
        return Fail(error, line, text);
      }
      // The elements share the same bytes. With 1240 left, 100 vertices of three floats take 1200,
      // and 50 faces with a uchar count then fail against the remaining 40.
      left -= e.count * least;
    }
    return true;
  }

  bool ReadBinaryBody(const uint8_t* at, const uint8_t* end) {
    BinaryBody body(at, end, encoding == Encoding::Big);
    for (const Element& e : elements) {
      const Roles roles = RolesOf(e);
      if (e.name == "vertex") geometry.vertices.reserve(e.count);
      for (uint64_t i = 0; i < e.count; ++i) {
        // A coordinate the element does not declare stays 0.
        double xyz[3] = {0, 0, 0};
        for (size_t pi = 0; pi < e.properties.size(); ++pi) {
          const Property& p = e.properties[pi];
          double v = 0;
          if (p.count == Type::None) {
            if (!body.Value(p.type, v)) return Fail(error, 0, "the file ends inside element '" + e.name + "'");
            if (static_cast<int>(pi) == roles.x) xyz[0] = v;
            if (static_cast<int>(pi) == roles.y) xyz[1] = v;
            if (static_cast<int>(pi) == roles.z) xyz[2] = v;
            continue;
          }
          if (!body.Value(p.count, v) || !(v >= 0) || v > 4294967295.0) {
            return Fail(error, 0, "a list of element '" + e.name + "' has no valid count");
          }
          const uint64_t n = static_cast<uint64_t>(v);
          if (static_cast<int>(pi) != roles.list) {
            // The division bounds n before it is multiplied. The entries must be stepped over
            // exactly, or the next property would be read from the wrong place.
            if (n > body.Left() / SizeOf(p.type) || !body.Skip(n * SizeOf(p.type))) {
              return Fail(error, 0, "the file ends inside element '" + e.name + "'");
            }
            continue;
          }
          // This proves that all n entries are present, which is why the loop below does not test
          // the result of Value.
          if (n > body.Left() / SizeOf(p.type)) return Fail(error, 0, "the file ends inside element '" + e.name + "'");
          polygon.clear();
          for (uint64_t k = 0; k < n; ++k) {
            body.Value(p.type, v);
            polygon.push_back(IndexOf(v));
          }
          AddPolygon();
        }
        if (e.name == "vertex") AddVertex(xyz);
      }
    }
    return true;
  }

  void AddVertex(const double xyz[3]) {
    // File axes (x, y, z) become (y, z, x) of the store; doubles are rounded once to float.
    geometry.vertices.push_back(
        Float3{static_cast<float>(xyz[1]), static_cast<float>(xyz[2]), static_cast<float>(xyz[0])});
  }

  bool ReadAsciiBody(TextLines& lines) {
    for (const Element& e : elements) {
      const Roles roles = RolesOf(e);
      if (e.name == "vertex") geometry.vertices.reserve(e.count);
      for (uint64_t i = 0; i < e.count; ++i) {
        // Blank lines between entries are passed over; otherwise each entry starts on a line of
        // its own.
        do {
          if (!lines.Next()) return Fail(error, lines.LineNumber(), "the file ends inside element '" + e.name + "'");
        } while (lines.AtLineEnd());
        const uint64_t line = lines.LineNumber();
        double xyz[3] = {0, 0, 0};
        for (size_t pi = 0; pi < e.properties.size(); ++pi) {
          const Property& p = e.properties[pi];
          const bool wanted = static_cast<int>(pi) == roles.x || static_cast<int>(pi) == roles.y ||
                              static_cast<int>(pi) == roles.z || static_cast<int>(pi) == roles.list;
          if (p.count == Type::None) {
            float f = 0;
            if (!lines.Float(f)) return Fail(error, line, "'" + lines.Peek() + "' is not a number");
            // roles.list always names a list, so a wanted plain value that is neither x nor y must
            // be z.
            if (wanted) xyz[static_cast<int>(pi) == roles.x ? 0 : static_cast<int>(pi) == roles.y ? 1 : 2] = f;
            continue;
          }
          int64_t n = 0;
          if (!lines.Integer(n) || n < 0) return Fail(error, line, "'" + lines.Peek() + "' is not a list count");
          polygon.clear();
          for (int64_t k = 0; k < n; ++k) {
            float f = 0;
            int64_t index = 0;
            const bool ok = p.type == Type::F32 || p.type == Type::F64 ? lines.Float(f) : lines.Integer(index);
            if (!ok) return Fail(error, line, "'" + lines.Peek() + "' is not a list entry");
            const bool isFloat = p.type == Type::F32 || p.type == Type::F64;
            // Integer entries skip the float path, which could not hold indices above 2^24
            // exactly. A negative index or 0xFFFFFFFF becomes ListEnd; unwanted lists are still
            // parsed, to reach the properties after them.
            if (wanted) polygon.push_back(isFloat ? IndexOf(f) : index >= 0 && index < 0xFFFFFFFF ? static_cast<uint32_t>(index) : ListEnd);
          }
          if (wanted) AddPolygon();
        }
        if (e.name == "vertex") AddVertex(xyz);
      }
    }
    return true;
  }
};

}  // namespace

bool IsPly(const uint8_t* bytes, size_t size) {
  // The size is tested first, so that four bytes can be read. The line end after the word keeps
  // out text that merely begins with it, such as "plywood".
  return size >= 4 && std::memcmp(bytes, "ply", 3) == 0 && (bytes[3] == '\n' || bytes[3] == '\r');
}

bool ReadPlyGeometry(const uint8_t* bytes, size_t size, MeshGeometry& geometry, ModelReadError& error) {
  geometry = MeshGeometry{};
  error.format = ModelFormat::Ply;
  Reader reader{{}, Encoding::Ascii, geometry, error, {}};
  TextLines lines(bytes, size);
  lines.Next();  // "ply"
  // The encoding starts as Ascii, so it cannot show whether a 'format' line was seen; this flag
  // can. The line may come after the elements, as the encoding is not used until the header is
  // done.
  bool format = false;
  for (;;) {
    if (!lines.Next()) return Fail(error, lines.LineNumber(), "the header has no 'end_header'");
    const uint64_t line = lines.LineNumber();
    if (lines.AtLineEnd()) continue;
    const std::string word = lines.Word();
    if (word == "end_header") break;
    if (word == "comment" || word == "obj_info") continue;
    if (word == "format") {
      const std::string kind = lines.Word();
      if (kind == "ascii") {
        reader.encoding = Encoding::Ascii;
      } else if (kind == "binary_little_endian") {
        reader.encoding = Encoding::Little;
      } else if (kind == "binary_big_endian") {
        reader.encoding = Encoding::Big;
      } else {
        return Fail(error, line, "unknown format '" + kind.substr(0, 30) + "'");
      }
      format = true;
    } else if (word == "element") {
      Element e;
      e.name = lines.Word();
      int64_t count = 0;
      if (e.name.empty() || !lines.Integer(count) || count < 0) return Fail(error, line, "an element needs a name and a count");
      e.count = static_cast<uint64_t>(count);
      reader.elements.push_back(e);
    } else if (word == "property") {
      // A property belongs to the element declared last, so there must be one.
      if (reader.elements.empty()) return Fail(error, line, "a property before any element");
      Property p;
      std::string type = lines.Word();
      // A list names its count type, its entry type and then itself: "property list uchar int
      // vertex_indices" gives count U8, type I32.
      if (type == "list") {
        p.count = TypeNamed(lines.Word());
        type = lines.Word();
        if (p.count == Type::None || p.count == Type::F32 || p.count == Type::F64) {
          return Fail(error, line, "a list needs an integer count type");
        }
      }
      p.type = TypeNamed(type);
      p.name = lines.Word();
      if (p.type == Type::None || p.name.empty()) return Fail(error, line, "unknown property type '" + type.substr(0, 30) + "'");
      reader.elements.back().properties.push_back(p);
    } else {
      return Fail(error, line, "unexpected '" + word.substr(0, 30) + "' in the header");
    }
  }
  if (!format) return Fail(error, lines.LineNumber(), "the header has no 'format' line");
  for (const Element& e : reader.elements) {
    // Entries of no bytes could not be checked against the file's size.
    if (e.count > 0 && e.properties.empty()) {
      return Fail(error, lines.LineNumber(), "element '" + e.name.substr(0, 30) + "' has entries but no property");
    }
  }
  // The body starts where the scanner stands after 'end_header'. The ASCII reader goes on with the
  // same scanner, which keeps its line numbers those of the whole file; the binary reader works
  // from this pointer.
  const uint8_t* body = reinterpret_cast<const uint8_t*>(lines.Rest());
  const uint64_t left = static_cast<uint64_t>(bytes + size - body);
  if (!reader.CountsFit(left, lines.LineNumber())) return false;
  if (reader.encoding == Encoding::Ascii) return reader.ReadAsciiBody(lines);
  return reader.ReadBinaryBody(body, bytes + size);
}

}  // namespace kalvor
