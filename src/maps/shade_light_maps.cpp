#include "maps/shade_light_maps.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "common/fixed_point.h"
#include "maps/detail/map_lanes.h"
#include "maps/surface_maps.h"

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

namespace {

// Two texels of a row at once: lane k of every vector belongs to column c + k. Each step is the operation of
// the one-texel form (Dot3, Shade, To16, the per-channel maximum) in the same order on IEEE doubles, so the
// bytes match.
struct ShadePair {
  maplanes::F64x2 direction[3];  // the light's x, y, z, broadcast
  maplanes::F64x2 diffuse[3], ambient[3], specular[3], sum[3];
  bool exponent64;
};

ShadePair ShadePairOf(const PreparedLight& light) {
  using maplanes::SplatF64;
  ShadePair s;
  s.direction[0] = SplatF64(light.direction.x);
  s.direction[1] = SplatF64(light.direction.y);
  s.direction[2] = SplatF64(light.direction.z);
  for (int k = 0; k < 3; ++k) {
    s.diffuse[k] = SplatF64(light.weights.diffuse[k]);
    s.ambient[k] = SplatF64(light.weights.ambient[k]);
    s.specular[k] = SplatF64(light.weights.specular[k]);
    s.sum[k] = SplatF64(light.weights.sum[k]);
  }
  s.exponent64 = light.weights.exponent64;
  return s;
}

// One light's colour for the two normals (x, y, z), merged into `texels` (two packed colours in lanes 0 and
// 1) by the per-byte maximum. Lanes whose d is not strictly between 0 and 1 add nothing.
maplanes::Texels MergeShadePair(const ShadePair& light, maplanes::F64x2 x, maplanes::F64x2 y, maplanes::F64x2 z,
                                maplanes::Texels texels) {
  using namespace maplanes;
  const F64x2 xx = light.direction[0] * x;
  const F64x2 yy = light.direction[1] * y;
  const F64x2 zz = light.direction[2] * z;
  const F64x2 t = xx + (yy + zz);
  // Not (d <= 0 or d >= 1): a NaN passes, as in the one-texel form.
  const Mask2 lit = OpenUnitInterval(t);
  if (!Any(lit)) return texels;
  F64x2 p = t * t;
  p = p * p;
  p = p * p;
  if (light.exponent64) {
    p = p * p;
    p = p * p;
    p = p * p;
  }
  Texels colour = ZeroTexels();
  for (int k = 0; k < 3; ++k) {
    const F64x2 blend = ((p * light.specular[k]) + (light.diffuse[k] * t)) + light.ambient[k];
    const F64x2 v = (blend * light.specular[k]) / light.sum[k];
    colour = colour | ShiftLeft(ChannelBytes(v, lit), 8 * k);
  }
  return MaxBytes(texels, colour);
}

// What every row of the shade map reads: the lights, and the normals' x by column (stored as floats).
struct ShadeSetup {
  explicit ShadeSetup(const Lights& lights) {
    for (const PreparedLight& light : PrepareLights(lights)) pairs.push_back(ShadePairOf(light));
    for (int c = 0; c < MapSize; ++c) normalX[c] = static_cast<float>((c - 256) / 256.0);
  }
  std::vector<ShadePair> pairs;
  alignas(16) double normalX[MapSize];
};

// Rows [rowBegin, rowEnd) of the shade map.
void ShadeRows(const ShadeSetup& setup, int rowBegin, int rowEnd, uint32_t* shadeMap) {
  using namespace maplanes;
  for (int r = rowBegin; r < rowEnd; ++r) {
    const double rowY = static_cast<float>((r - 256) / 256.0);
    const F64x2 y = SplatF64(rowY);
    const F64x2 yy = y * y;
    for (int c = 0; c < MapSize; c += 2) {
      const F64x2 x = LoadAlignedF64(setup.normalX + c);
      // z = -sqrt|x^2 + y^2 - 1|: outside the unit disc the absolute value keeps the root real; those corner
      // normals are longer than 1. Stored as a float like x and y.
      const F64x2 radicand = ((x * x) + yy) - SplatF64(1.0);
      const F64x2 z = ThroughFloat(Negate(Sqrt(Abs(radicand))));
      Texels texels = ZeroTexels();  // alpha 0
      for (const ShadePair& light : setup.pairs) texels = MergeShadePair(light, x, y, z, texels);
      StoreFirstTwo(shadeMap + r * MapSize + c, texels);
    }
  }
}

// From 256 on the spot has faded to t = 0, so every farther squared distance shares that colour.
constexpr int32_t SpotReach = 256 * 256;
constexpr int32_t SpotColourCount = SpotReach + 1;

double SpotIntensity(int32_t squaredDistance) {
  const double spotGain = 1.05f;  // the single-precision constant, 1.0499999523162842
  const double dist = std::sqrt(static_cast<double>(squaredDistance));
  double t = (256.0 - dist) * spotGain / 256.0;
  if (t >= 1.0) t = 1.0;  // flat at full strength up to a distance of about 12.19
  if (t <= 0.0) t = 0.0;  // t = 0 still adds the ambient colour
  return t;
}

// Whether a squared distance up to SpotReach is a spot's at all: a sum of two squares of offsets within 256. A
// texel's distance is always one (or beyond SpotReach, which counts as SpotReach = 256^2 + 0^2), so only those
// colours are worked out; about a quarter of the distances are.
const std::vector<uint8_t>& SpotDistances() {
  static const std::vector<uint8_t> distances = [] {
    std::vector<uint8_t> d(SpotColourCount, 0);
    for (int32_t a = 0; a <= 256; ++a) {
      for (int32_t b = a; b <= 256 && a * a + b * b <= SpotReach; ++b) d[a * a + b * b] = 1;
    }
    return d;
  }();
  return distances;
}

// One light's spot in the light map. The offsets depend on the column or the row alone, and the colour on the
// squared distance alone, so both are worked out once per column, row and distance instead of per texel.
struct Spot {
  explicit Spot(const PreparedLight& light) : weights(light.weights), colours(new uint32_t[SpotColourCount]) {
    for (int i = 0; i < MapSize; ++i) {
      // Round the whole offset, not the spot position first.
      columnOffset[i] = To16(static_cast<int16_t>(i - 256) - 256.0 * light.direction.x);
      rowOffset[i] = To16(static_cast<int16_t>(i - 256) - 256.0 * light.direction.y);
    }
  }

  // This light's colours along `row`, for merging: 0 where it adds nothing (offsets beyond 256 on either axis).
  // A colour keeps only the low byte of each channel, the part the merge compares.
  void Row(int row, uint32_t* out) const {
    const int32_t py = rowOffset[row];
    if (py < -256 || py > 256) {
      std::fill_n(out, MapSize, 0u);
      return;
    }
    for (int c = 0; c < MapSize; ++c) {
      const int32_t px = columnOffset[c];
      out[c] = px < -256 || px > 256 ? 0u : colours[std::min(px * px + py * py, SpotReach)];
    }
  }

  ShadeWeights weights;
  std::unique_ptr<uint32_t[]> colours;  // by squared distance (those of SpotDistances), once SpotColours has run
  int16_t columnOffset[MapSize];
  int16_t rowOffset[MapSize];
};

}  // namespace

struct LightMapsBake::Prepared {
  explicit Prepared(const Lights& lights) : shade(lights), distances(SpotDistances()) {
    for (const PreparedLight& light : PrepareLights(lights)) spots.emplace_back(light);
  }
  ShadeSetup shade;
  std::vector<Spot> spots;
  const std::vector<uint8_t>& distances;  // made here, on the caller, before any part runs
};

LightMapsBake::LightMapsBake(const Lights& lights) : prepared_(new Prepared(lights)) {}

LightMapsBake::~LightMapsBake() = default;

void LightMapsBake::SpotColours(int part) {
  const int32_t perPart = (SpotColourCount + Parts - 1) / Parts;
  const int32_t begin = part * perPart, end = std::min(begin + perPart, SpotColourCount);
  const std::vector<uint8_t>& distances = prepared_->distances;
  for (Spot& spot : prepared_->spots) {
    for (int32_t reach = begin; reach < end; ++reach) {
      if (distances[reach]) spot.colours[reach] = Shade(spot.weights, SpotIntensity(reach)) & 0x00FFFFFFu;
    }
  }
}

void LightMapsBake::ShadeRows(uint32_t* shadeMap, int part) const {
  kalvor::ShadeRows(prepared_->shade, part * RowsPerPart, (part + 1) * RowsPerPart, shadeMap);
}

void LightMapsBake::LightRows(uint32_t* lightMap, int part) const {
  alignas(16) uint32_t colours[MapSize];
  for (int r = part * RowsPerPart; r < (part + 1) * RowsPerPart; ++r) {
    uint32_t* const texels = lightMap + r * MapSize;
    const maplanes::Texels alpha = maplanes::SplatTexels(0xFF000000u);
    for (int c = 0; c < MapSize; c += 4) maplanes::StoreTexels(texels + c, alpha);
    // Merging is the per-byte maximum; the alpha byte of every colour is 0, so it stays 0xFF.
    for (const Spot& spot : prepared_->spots) {
      spot.Row(r, colours);
      for (int c = 0; c < MapSize; c += 4) {
        maplanes::StoreTexels(texels + c, maplanes::MaxBytes(maplanes::LoadTexels(texels + c), maplanes::LoadTexels(colours + c)));
      }
    }
  }
}

void BuildShadeMap(const Lights& lights, uint32_t* shadeMap) {
  ShadeRows(ShadeSetup(lights), 0, MapSize, shadeMap);
}

void BuildLightMap(const Lights& lights, uint32_t* lightMap) {
  LightMapsBake bake(lights);
  for (int part = 0; part < LightMapsBake::Parts; ++part) bake.SpotColours(part);
  for (int part = 0; part < LightMapsBake::Parts; ++part) bake.LightRows(lightMap, part);
}

}  // namespace kalvor
