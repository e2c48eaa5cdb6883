#include "scene/mesh_reader_obj.h"

#include <cstring>
#include <string>
#include <vector>

#include "scene/text_scan.h"

namespace kalvor {

namespace {

// Statements an OBJ file may start with, besides "v" and "f".
bool IsObjStatement(const std::string& word) {
  static const char* const words[] = {"v", "vt", "vn", "vp", "f", "l", "p", "o", "g", "s", "mtllib", "usemtl",
                                      "cstype", "deg", "curv", "curv2", "surf", "parm", "trim", "hole", "end",
                                      "bmat", "step", "con", "sp", "mg", "lod", "shadow_obj", "trace_obj",
                                      "maplib", "usemap", "bevel", "c_interp", "d_interp", "ctech", "stech"};
  for (const char* w : words) {
    if (word == w) return true;
  }
  return false;
}

bool Fail(ModelReadError& error, uint64_t line, std::string cause) {
  error.line = line;
  error.cause = std::move(cause);
  return false;
}

// The vertex of a face corner "i", "i/t", "i//n" or "i/t/n": 1-based, or negative counting back from the
// last vertex read; ListEnd when it names none. False when the position index is no whole number.
bool CornerIndex(const std::string& corner, uint64_t vertexCount, uint32_t& index) {
  const size_t slash = corner.find('/');
  const std::string text = corner.substr(0, slash);
  if (text.empty()) return false;
  size_t i = 0;
  const bool negative = text[0] == '-';
  if (text[0] == '-' || text[0] == '+') i = 1;
  if (i >= text.size()) return false;
  uint64_t n = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    if (n < (1ull << 40)) n = n * 10 + static_cast<uint64_t>(text[i] - '0');
  }
  index = ListEnd;
  if (!negative && n >= 1 && n <= vertexCount) index = static_cast<uint32_t>(n - 1);
  if (negative && n >= 1 && n <= vertexCount) index = static_cast<uint32_t>(vertexCount - n);
  return true;
}

}  // namespace

bool IsObj(const uint8_t* bytes, size_t size) {
  TextLines lines(bytes, size);
  while (lines.Next()) {
    if (lines.AtLineEnd()) continue;
    const std::string word = lines.Word();
    if (word[0] == '#') continue;
    if (!IsObjStatement(word)) return false;
    if (word == "v") return true;
  }
  return false;
}

bool ReadObjGeometry(const uint8_t* bytes, size_t size, MeshGeometry& geometry, ModelReadError& error) {
  geometry = MeshGeometry{};
  error.format = ModelFormat::Obj;
  TextLines lines(bytes, size);
  std::vector<uint32_t> polygon;
  while (lines.Next()) {
    if (lines.AtLineEnd()) continue;
    const uint64_t line = lines.LineNumber();
    if (lines.NextIs("v")) {
      float c[3];
      for (float& v : c) {
        if (!lines.Float(v)) return Fail(error, line, "'" + lines.Peek() + "' is not a coordinate");
      }
      // An optional weight w follows; it does not move the point.
      geometry.vertices.push_back(Float3{c[0], c[1], c[2]});
    } else if (lines.NextIs("f")) {
      polygon.clear();
      while (!lines.AtLineEnd()) {
        const std::string corner = lines.Word();
        uint32_t index = 0;
        if (!CornerIndex(corner, geometry.vertices.size(), index)) {
          return Fail(error, line, "'" + corner.substr(0, 20) + "' is not a vertex index");
        }
        polygon.push_back(index);
      }
      for (size_t k = 2; k < polygon.size(); ++k) geometry.faces.push_back(FaceIndices{polygon[0], polygon[k - 1], polygon[k]});
    }
    // Every other statement (and a comment) is stepped over.
  }
  return true;
}

}  // namespace kalvor
