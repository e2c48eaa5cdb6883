#include "maps/shade_light_maps.h"

#include <cmath>

#include "common/fixed_point.h"
#include "maps/surface_maps.h"
#include "scene/vector3.h"

namespace kalvor {

uint32_t ShadeLight(const LightRecord& light, double t) {
  double p = t * t;  // t^2, t^4, t^8 by repeated squaring
  p *= p;
  p *= p;
  if (light.shininess == 255) {
    p *= p;
    p *= p;
    p *= p;
  }
  uint16_t channel[3];
  for (int k = 0; k < 3; ++k) {
    const int16_t specular = light.specular[k];
    const int16_t sum = static_cast<int16_t>(light.diffuse[k] + light.ambient[k] + specular);  // 16-bit sum
    const double v = ((p * specular + light.diffuse[k] * t) + light.ambient[k]) * specular / sum;
    channel[k] = static_cast<uint16_t>(To16(v));
  }
  return (channel[0] & 0xFFu) | (channel[1] & 0xFFu) << 8 | static_cast<uint32_t>(channel[2]) << 16;
}

namespace {

// Per-channel maximum of the low bytes of blue, green and red; the alpha byte of `merged` stays 0.
uint32_t MergeColour(uint32_t merged, uint32_t colour) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t a = (merged >> shift) & 0xFFu;
    const uint32_t b = (colour >> shift) & 0xFFu;
    out |= (a > b ? a : b) << shift;
  }
  return out;
}

// The builders walk the table in record steps while the byte offset is below LightTableBytes.
template <typename Visit>
void ForEachLight(const Lights& lights, Visit visit) {
  for (unsigned offset = 0; offset < LightTableBytes; offset += LightRecordBytes) {
    visit(lights.light[offset / LightRecordBytes]);
  }
}

}  // namespace

void BuildShadeMap(const Lights& lights, uint32_t* shadeMap) {
  for (int r = 0; r < MapSize; ++r) {
    for (int c = 0; c < MapSize; ++c) {
      Float3 normal;
      normal.x = static_cast<float>((c - 256) / 256.0);
      normal.y = static_cast<float>((r - 256) / 256.0);
      // Outside the unit disc the absolute value keeps the root real; those corner normals are longer than 1.
      const double x = normal.x;
      const double y = normal.y;
      normal.z = static_cast<float>(-std::sqrt(std::fabs(x * x + y * y - 1.0)));
      uint32_t texel = 0;
      ForEachLight(lights, [&](const LightRecord& light) {
        const Float3 direction = light.direction;
        const double d = Dot3(direction, normal);
        if (d <= 0.0 || d >= 1.0) return;  // not even the ambient term
        texel = MergeColour(texel, ShadeLight(light, d));
      });
      shadeMap[r * MapSize + c] = texel;  // alpha 0
    }
  }
}

void BuildLightMap(const Lights& lights, uint32_t* lightMap) {
  const double spotGain = 1.05f;  // the single-precision constant, 1.0499999523162842
  for (int r = 0; r < MapSize; ++r) {
    for (int c = 0; c < MapSize; ++c) {
      const int16_t X = static_cast<int16_t>(c - 256);
      const int16_t Y = static_cast<int16_t>(r - 256);
      uint32_t texel = 0;
      ForEachLight(lights, [&](const LightRecord& light) {
        const Float3 direction = light.direction;
        // Round the whole offset, not the spot position first.
        const int32_t px = To16(X - 256.0 * direction.x);
        const int32_t py = To16(Y - 256.0 * direction.y);
        if (px < -256 || py < -256 || px > 256 || py > 256) return;
        const double dist = std::sqrt(static_cast<double>(px * px + py * py));
        double t = (256.0 - dist) * spotGain / 256.0;
        if (t >= 1.0) t = 1.0;
        if (t <= 0.0) t = 0.0;
        texel = MergeColour(texel, ShadeLight(light, t));  // t = 0 still adds the ambient colour
      });
      lightMap[r * MapSize + c] = texel | 0xFF000000u;
    }
  }
}

}  // namespace kalvor
