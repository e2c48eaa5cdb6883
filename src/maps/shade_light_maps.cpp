#include "maps/shade_light_maps.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/fixed_point.h"
#include "maps/surface_maps.h"
#include "scene/vector3.h"

namespace kalvor {

namespace {

// A light's weights as doubles, converted once per build rather than once per texel.
struct ShadeWeights {
  double diffuse[3], ambient[3], specular[3];
  double sum[3];  // diffuse + ambient + specular as the 16-bit sum
  bool exponent64;
};

ShadeWeights WeightsOf(const LightRecord& light) {
  ShadeWeights w;
  for (int k = 0; k < 3; ++k) {
    w.diffuse[k] = light.diffuse[k];
    w.ambient[k] = light.ambient[k];
    w.specular[k] = light.specular[k];
    w.sum[k] = static_cast<int16_t>(light.diffuse[k] + light.ambient[k] + light.specular[k]);
  }
  w.exponent64 = light.shininess == 255;
  return w;
}

uint32_t Shade(const ShadeWeights& w, double t) {
  double p = t * t;  // t^2, t^4, t^8 by repeated squaring
  p *= p;
  p *= p;
  if (w.exponent64) {
    p *= p;
    p *= p;
    p *= p;
  }
  double v[3];  // all three quotients before any rounding, so that the divisions overlap
  for (int k = 0; k < 3; ++k) {
    v[k] = ((p * w.specular[k] + w.diffuse[k] * t) + w.ambient[k]) * w.specular[k] / w.sum[k];
  }
  const uint32_t blue = static_cast<uint16_t>(To16(v[0])) & 0xFFu;
  const uint32_t green = static_cast<uint16_t>(To16(v[1])) & 0xFFu;
  const uint32_t red = static_cast<uint16_t>(To16(v[2]));  // the whole 16-bit value
  return blue | green << 8 | red << 16;
}

}  // namespace

uint32_t ShadeLight(const LightRecord& light, double t) { return Shade(WeightsOf(light), t); }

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

// A light as the builders use it: its direction copied out of the packed record, and its weights.
struct PreparedLight {
  Float3 direction;
  ShadeWeights weights;
};

// The builders walk the table in record steps while the byte offset is below LightTableBytes.
std::vector<PreparedLight> PrepareLights(const Lights& lights) {
  std::vector<PreparedLight> prepared;
  for (unsigned offset = 0; offset < LightTableBytes; offset += LightRecordBytes) {
    const LightRecord& light = lights.light[offset / LightRecordBytes];
    prepared.push_back({LightDirection(light), WeightsOf(light)});
  }
  return prepared;
}

}  // namespace

void BuildShadeMap(const Lights& lights, uint32_t* shadeMap) {
  const std::vector<PreparedLight> prepared = PrepareLights(lights);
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
      for (const PreparedLight& light : prepared) {
        const double d = Dot3(light.direction, normal);
        if (d <= 0.0 || d >= 1.0) continue;  // not even the ambient term
        texel = MergeColour(texel, Shade(light.weights, d));
      }
      shadeMap[r * MapSize + c] = texel;  // alpha 0
    }
  }
}

namespace {

// One light's spot in the light map. The offsets depend on the column or the row alone, and the colour on
// the squared distance alone, so both are worked out once per column, row and distance instead of per texel.
class Spot {
 public:
  explicit Spot(const PreparedLight& light)
      : weights_(light.weights), colour_(SpotReach + 1), known_(SpotReach + 1, 0) {
    for (int i = 0; i < MapSize; ++i) {
      // Round the whole offset, not the spot position first.
      columnOffset_[i] = To16(static_cast<int16_t>(i - 256) - 256.0 * light.direction.x);
      rowOffset_[i] = To16(static_cast<int16_t>(i - 256) - 256.0 * light.direction.y);
    }
  }

  // Merges this light into the texel at (row, column); offsets beyond 256 on either axis add nothing.
  void Merge(uint32_t& texel, int row, int column) {
    const int32_t px = columnOffset_[column];
    const int32_t py = rowOffset_[row];
    if (px < -256 || py < -256 || px > 256 || py > 256) return;
    // From 256 on the spot has faded to t = 0, so every farther distance shares that entry.
    const int32_t reach = std::min(px * px + py * py, SpotReach);
    if (!known_[reach]) {
      colour_[reach] = Shade(weights_, SpotIntensity(reach));
      known_[reach] = 1;
    }
    texel = MergeColour(texel, colour_[reach]);
  }

 private:
  static constexpr int32_t SpotReach = 256 * 256;

  static double SpotIntensity(int32_t squaredDistance) {
    const double spotGain = 1.05f;  // the single-precision constant, 1.0499999523162842
    const double dist = std::sqrt(static_cast<double>(squaredDistance));
    double t = (256.0 - dist) * spotGain / 256.0;
    if (t >= 1.0) t = 1.0;  // flat at full strength up to a distance of about 12.19
    if (t <= 0.0) t = 0.0;  // t = 0 still adds the ambient colour
    return t;
  }

  ShadeWeights weights_;
  int16_t columnOffset_[MapSize];
  int16_t rowOffset_[MapSize];
  std::vector<uint32_t> colour_;
  std::vector<uint8_t> known_;
};

}  // namespace

void BuildLightMap(const Lights& lights, uint32_t* lightMap) {
  std::vector<Spot> spots;
  for (const PreparedLight& light : PrepareLights(lights)) spots.emplace_back(light);
  for (int r = 0; r < MapSize; ++r) {
    for (int c = 0; c < MapSize; ++c) {
      uint32_t texel = 0;
      for (Spot& spot : spots) spot.Merge(texel, r, c);
      lightMap[r * MapSize + c] = texel | 0xFF000000u;
    }
  }
}

}  // namespace kalvor
