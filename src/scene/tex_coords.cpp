#include "scene/tex_coords.h"

#include <cmath>

#include "common/fixed_point.h"

namespace kalvor {

namespace {

constexpr double MapScale = 256.0;
constexpr double MapOffset = 256.0;
constexpr double Pi = 3.14159265358979323846;

// u in the low 16 bits, v in the high 16 bits.
uint32_t PackTexCoord(double u, double v) {
  return static_cast<uint16_t>(To16(u)) | (static_cast<uint32_t>(static_cast<uint16_t>(To16(v))) << 16);
}

// Vertices a part takes.
constexpr uint32_t TexCoordsGrain = 32768;

void TexCoordsOf(Mesh& mesh, TexMapping texMapping, PartRange vertices) {
  for (uint32_t i = vertices.begin; i < vertices.end; ++i) {
    const double x = mesh.Vertices[i].x, y = mesh.Vertices[i].y, z = mesh.Vertices[i].z;
    if (texMapping == TexMapping::Planar) {
      // Planar: a projection along z.
      mesh.TexCoords[i] = PackTexCoord(x * MapScale + MapOffset, y * MapScale + MapOffset);
    } else {
      // Spherical around the origin: one full turn around y covers 256 texels. r includes y, so the
      // latitude stays within -pi/4 .. pi/4. atan2 keeps the sign of a zero x: +pi or -pi at the seam.
      const double theta = std::atan2(x, z);
      const double r = std::sqrt(x * x + y * y + z * z);
      const double phi = std::atan2(y, r);
      mesh.TexCoords[i] = PackTexCoord(theta / (2.0 * Pi) * MapScale + MapOffset, phi / Pi * MapScale + MapOffset);
    }
  }
}

}  // namespace

void BuildTexCoords(Mesh& mesh, TexMapping texMapping, const PartRunner& run) {
  const int parts = PartsFor(mesh.VertexCount, TexCoordsGrain);
  run(parts, [&mesh, texMapping, parts](int part) { TexCoordsOf(mesh, texMapping, PartOf(part, parts, mesh.VertexCount)); });
}

}  // namespace kalvor
