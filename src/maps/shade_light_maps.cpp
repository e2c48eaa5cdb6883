#include "maps/shade_light_maps.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>
#include <vector>

#include "common/fixed_point.h"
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
  __m128d direction[3];  // the light's x, y, z, broadcast
  __m128d diffuse[3], ambient[3], specular[3], sum[3];
  bool exponent64;
};

ShadePair ShadePairOf(const PreparedLight& light) {
  ShadePair s;
  s.direction[0] = _mm_set1_pd(light.direction.x);
  s.direction[1] = _mm_set1_pd(light.direction.y);
  s.direction[2] = _mm_set1_pd(light.direction.z);
  for (int k = 0; k < 3; ++k) {
    s.diffuse[k] = _mm_set1_pd(light.weights.diffuse[k]);
    s.ambient[k] = _mm_set1_pd(light.weights.ambient[k]);
    s.specular[k] = _mm_set1_pd(light.weights.specular[k]);
    s.sum[k] = _mm_set1_pd(light.weights.sum[k]);
  }
  s.exponent64 = light.weights.exponent64;
  return s;
}

// The low byte of To16(v) per lane, as a 32-bit lane; 0 where `keep` is clear. A rounded value outside the
// 16-bit range gives To16's -32768, whose low byte is 0 as well.
__m128i ChannelBytes(__m128d v, __m128d keep) {
  const __m128d shifter = _mm_set1_pd(6755399441055744.0);  // 1.5 x 2^52: nearest integer, ties to even
  const __m128d r = _mm_sub_pd(_mm_add_pd(v, shifter), shifter);
  const __m128d inRange = _mm_and_pd(_mm_cmpge_pd(r, _mm_set1_pd(-32768.0)), _mm_cmple_pd(r, _mm_set1_pd(32767.0)));
  const __m128i whole = _mm_cvttpd_epi32(_mm_and_pd(r, _mm_and_pd(inRange, keep)));
  return _mm_and_si128(whole, _mm_set1_epi32(0xFF));
}

// One light's colour for the two normals (x, y, z), merged into `texels` (two packed colours in the low
// 64 bits) by the per-byte maximum. Lanes whose d is not strictly between 0 and 1 add nothing.
__m128i MergeShadePair(const ShadePair& light, __m128d x, __m128d y, __m128d z, __m128i texels) {
  const __m128d xx = _mm_mul_pd(light.direction[0], x);
  const __m128d yy = _mm_mul_pd(light.direction[1], y);
  const __m128d zz = _mm_mul_pd(light.direction[2], z);
  const __m128d t = _mm_add_pd(xx, _mm_add_pd(yy, zz));
  // Not (d <= 0 or d >= 1): a NaN passes, as in the one-texel form.
  const __m128d lit = _mm_and_pd(_mm_cmpnle_pd(t, _mm_setzero_pd()), _mm_cmpnge_pd(t, _mm_set1_pd(1.0)));
  if (_mm_movemask_pd(lit) == 0) return texels;
  __m128d p = _mm_mul_pd(t, t);
  p = _mm_mul_pd(p, p);
  p = _mm_mul_pd(p, p);
  if (light.exponent64) {
    p = _mm_mul_pd(p, p);
    p = _mm_mul_pd(p, p);
    p = _mm_mul_pd(p, p);
  }
  __m128i colour = _mm_setzero_si128();
  for (int k = 0; k < 3; ++k) {
    const __m128d blend =
        _mm_add_pd(_mm_add_pd(_mm_mul_pd(p, light.specular[k]), _mm_mul_pd(light.diffuse[k], t)), light.ambient[k]);
    const __m128d v = _mm_div_pd(_mm_mul_pd(blend, light.specular[k]), light.sum[k]);
    colour = _mm_or_si128(colour, _mm_slli_epi32(ChannelBytes(v, lit), 8 * k));
  }
  // _mm_cvttpd_epi32 fills lanes 0 and 1: the two texels, already in place.
  return _mm_max_epu8(texels, colour);
}

}  // namespace

void BuildShadeMap(const Lights& lights, uint32_t* shadeMap) {
  std::vector<ShadePair> prepared;
  for (const PreparedLight& light : PrepareLights(lights)) prepared.push_back(ShadePairOf(light));
  alignas(16) double normalX[MapSize];
  for (int c = 0; c < MapSize; ++c) normalX[c] = static_cast<float>((c - 256) / 256.0);
  for (int r = 0; r < MapSize; ++r) {
    const double rowY = static_cast<float>((r - 256) / 256.0);
    const __m128d y = _mm_set1_pd(rowY);
    const __m128d yy = _mm_mul_pd(y, y);
    for (int c = 0; c < MapSize; c += 2) {
      const __m128d x = _mm_load_pd(normalX + c);
      // z = -sqrt|x^2 + y^2 - 1|: outside the unit disc the absolute value keeps the root real; those corner
      // normals are longer than 1. Stored as a float like x and y.
      const __m128d radicand = _mm_sub_pd(_mm_add_pd(_mm_mul_pd(x, x), yy), _mm_set1_pd(1.0));
      const __m128d root = _mm_sqrt_pd(_mm_andnot_pd(_mm_set1_pd(-0.0), radicand));
      const __m128d z = _mm_cvtps_pd(_mm_cvtpd_ps(_mm_xor_pd(root, _mm_set1_pd(-0.0))));
      __m128i texels = _mm_setzero_si128();  // alpha 0
      for (const ShadePair& light : prepared) texels = MergeShadePair(light, x, y, z, texels);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(shadeMap + r * MapSize + c), texels);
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

  // This light's colours along `row`, for merging: 0 where it adds nothing (offsets beyond 256 on either axis).
  // A colour keeps only the low byte of each channel, the part the merge compares.
  void Row(int row, uint32_t* colours) {
    const int32_t py = rowOffset_[row];
    if (py < -256 || py > 256) {
      std::fill_n(colours, MapSize, 0u);
      return;
    }
    for (int c = 0; c < MapSize; ++c) {
      const int32_t px = columnOffset_[c];
      if (px < -256 || px > 256) {
        colours[c] = 0;
        continue;
      }
      // From 256 on the spot has faded to t = 0, so every farther distance shares that entry.
      const int32_t reach = std::min(px * px + py * py, SpotReach);
      if (!known_[reach]) {
        colour_[reach] = Shade(weights_, SpotIntensity(reach)) & 0x00FFFFFFu;
        known_[reach] = 1;
      }
      colours[c] = colour_[reach];
    }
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
  alignas(16) uint32_t colours[MapSize];
  for (int r = 0; r < MapSize; ++r) {
    __m128i* texels = reinterpret_cast<__m128i*>(lightMap + r * MapSize);
    const __m128i alpha = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
    for (int c = 0; c < MapSize / 4; ++c) _mm_storeu_si128(texels + c, alpha);
    // Merging is the per-byte maximum; the alpha byte of every colour is 0, so it stays 0xFF.
    for (Spot& spot : spots) {
      spot.Row(r, colours);
      for (int c = 0; c < MapSize / 4; ++c) {
        const __m128i colour = _mm_load_si128(reinterpret_cast<const __m128i*>(colours) + c);
        _mm_storeu_si128(texels + c, _mm_max_epu8(_mm_loadu_si128(texels + c), colour));
      }
    }
  }
}

}  // namespace kalvor
