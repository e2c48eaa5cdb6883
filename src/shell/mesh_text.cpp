/*
 * Serialises a mesh into one text buffer: both counts, then the v, f, fn, vn and t sections in
 * that order, each line carrying its index. Every part is appended to one string, which is copied
 * into bytes at the end. Changing the section order, a tag or a separator changes the bytes that a
 * comparison of two dumps sees.
 */
#include "shell/mesh_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace kalvor {
namespace {

// %.9g round-trips a float; every NaN prints as "nan", whatever its sign.
void AppendFloat(std::string& out, float v) {
  // The longest result has a space, a sign, nine digits, a point and a four-character exponent: 16
  // characters and the terminator, so 32 is ample.
  char text[32];
  if (std::isnan(v)) {
    out += " nan";
    return;
  }
  std::snprintf(text, sizeof text, " %.9g", static_cast<double>(v));
  out += text;
}

void AppendFloat3Line(std::string& out, const char* tag, uint32_t i, const Float3& v) {
  out += tag;
  out += ' ';
  out += std::to_string(i);
  AppendFloat(out, v.x);
  AppendFloat(out, v.y);
  AppendFloat(out, v.z);
  out += '\n';
}

}  // namespace

std::vector<uint8_t> MeshText(const Mesh& mesh) {
  // The loops stop at the smaller of count and room, while the header below prints the unclamped
  // counts.
  const uint32_t vertices = std::min(mesh.VertexCount, mesh.VertexRoom());
  const uint32_t faces = std::min(mesh.FaceCount, mesh.FaceRoom());
  std::string out = "vertices " + std::to_string(mesh.VertexCount) + "\nfaces " + std::to_string(mesh.FaceCount) + "\n";
  for (uint32_t i = 0; i < vertices; ++i) AppendFloat3Line(out, "v", i, mesh.Vertices[i]);
  for (uint32_t i = 0; i < faces; ++i) {
    const FaceIndices& f = mesh.Faces[i];
    out += "f " + std::to_string(i) + " " + std::to_string(f.a) + " " + std::to_string(f.b) + " " +
           std::to_string(f.c) + "\n";
  }
  for (uint32_t i = 0; i < faces; ++i) AppendFloat3Line(out, "fn", i, mesh.FaceNormals[i]);
  for (uint32_t i = 0; i < vertices; ++i) AppendFloat3Line(out, "vn", i, mesh.VertexNormals[i]);
  for (uint32_t i = 0; i < vertices; ++i) {
    // Two signed 16-bit values share one word, low half printed first: 0xFFFF0002 gives "2 -1".
    const uint32_t t = mesh.TexCoords[i];
    out += "t " + std::to_string(i) + " " + std::to_string(static_cast<int16_t>(t & 0xFFFF)) + " " +
           std::to_string(static_cast<int16_t>(t >> 16)) + "\n";
  }
  return std::vector<uint8_t>(out.begin(), out.end());
}

}  // namespace kalvor
