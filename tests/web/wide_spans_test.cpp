// The eight-lane mapped spans (modes 4, 6, 7 and 8) against the four-lane ones, span by span, on the same
// targets: every byte of the frame and the depth cells must agree. Built by emcc, where each 256-bit form of the
// eight-lane unit is a pair of 128-bit WebAssembly ones, and natively, where it is AVX2 (skipped, exit 77, on
// a processor without it or in a build without the unit). A plain program, so that emcc needs no test library:
// it prints each difference and exits 1.
//
// The spans: random ends on a small frame whose width is no multiple of four or eight (so that the last groups
// of a row cannot always be masked groups), ends left of 0 and right of the width (clipped), one-pixel and
// empty spans, equal and swapped ends, over cells that hold random depths (hidden starts, gaps); one span of
// each kind whose ends share their map coordinates (the shared layout of mode 8) for every other one.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "raster/bump_texture_triangle.h"
#include "raster/bump_triangle.h"
#include "raster/detail/span_forms.h"
#include "raster/double_texture_triangle.h"
#include "raster/gouraud_textured_triangle.h"
#include "raster/span_choice.h"

namespace kalvor {
namespace {

constexpr int32_t Width = 45, Height = 6;
constexpr int MapTexels = 512 * 512;

struct Targets {
  std::vector<uint32_t> frame;
  std::vector<int32_t> depth;
  RasterTarget Raster() {
    RasterTarget t{frame.data(), depth.data()};
    t.size = FrameSize(Width, Height);
    t.rows = {0, Height};
    return t;
  }
};

int failures = 0;

void Compare(const char* kind, int span, const Targets& four, const Targets& eight) {
  if (four.frame == eight.frame && four.depth == eight.depth) return;
  for (size_t i = 0; i < four.frame.size(); ++i) {
    if (four.frame[i] != eight.frame[i] || four.depth[i] != eight.depth[i]) {
      std::printf("%s span %d: cell %zu: four lanes %08x depth %d, eight lanes %08x depth %d\n", kind, span, i,
                  static_cast<unsigned>(four.frame[i]), static_cast<int>(four.depth[i]),
                  static_cast<unsigned>(eight.frame[i]), static_cast<int>(eight.depth[i]));
      break;
    }
  }
  ++failures;
}

}  // namespace
}  // namespace kalvor

int main() {
  using namespace kalvor;
#if !KALVOR_AVX2_SPANS
  std::printf("no eight-lane mapped spans in this build: skipped\n");
  return 77;
#else
  if (!WideMapSpansAvailable()) {
    std::printf("no eight-lane mapped spans on this processor: skipped\n");
    return 77;
  }
  std::mt19937 random(28);
  auto in = [&random](int32_t low, int32_t high) {
    return std::uniform_int_distribution<int32_t>(low, high)(random);
  };
  // Maps of random texels; bump slopes as the slope table holds them (h and w of -255 .. 255 in the halves).
  std::vector<uint32_t> texture(MapTexels), light(MapTexels), slopes(MapTexels);
  for (int i = 0; i < MapTexels; ++i) {
    texture[i] = static_cast<uint32_t>(random());
    light[i] = static_cast<uint32_t>(random());
    slopes[i] = static_cast<uint16_t>(in(-255, 255)) | static_cast<uint32_t>(static_cast<uint16_t>(in(-255, 255))) << 16;
  }
  const FrameSize size(Width, Height);
  Targets base{std::vector<uint32_t>(static_cast<size_t>(size.stride) * Height),
               std::vector<int32_t>(static_cast<size_t>(size.stride) * Height)};
  // Columns: mostly inside, some far outside; a coordinate in 24.8 anywhere on its map and somewhat beyond.
  auto column = [&]() { return static_cast<int16_t>(in(0, 9) == 0 ? in(-80, 130) : in(-6, Width + 6)); };
  auto coord = [&]() { return in(-2 * 256, 514 * 256); };
  auto depthValue = [&]() { return in(0, 3000 * 256); };
  const int spans = 4000;
  for (int n = 0; n < spans; ++n) {
    for (auto& cell : base.frame) cell = static_cast<uint32_t>(random());
    for (auto& cell : base.depth) cell = in(0, 9) < 3 ? INT32_MAX : in(0, 3000 * 256);
    const int16_t y = static_cast<int16_t>(in(0, Height - 1));
    const int16_t xa = column(), xb = in(0, 7) == 0 ? xa : column();
    const bool shared = n % 2 == 0;

    BumpSpanEnd pa{xa, coord(), coord(), coord(), coord(), depthValue()};
    BumpSpanEnd pb{xb, coord(), coord(), coord(), coord(), depthValue()};
    Targets four = base, eight = base;
    DrawBumpSpan(y, pa, pb, slopes.data(), light.data(), four.Raster());
    avx2::DrawBumpSpan8(y, pa, pb, slopes.data(), light.data(), eight.Raster());
    Compare("bump", n, four, eight);

    four = base, eight = base;
    DrawDoubleTextureSpan(y, pa, pb, texture.data(), light.data(), four.Raster());
    avx2::DrawDoubleTextureSpan8(y, pa, pb, texture.data(), light.data(), eight.Raster());
    Compare("double-texture", n, four, eight);

    auto channel = [&]() { return in(-20 * 256, 275 * 256); };
    GouraudTexturedSpanEnd ga{xa, coord(), coord(), depthValue(), channel(), channel(), channel()};
    GouraudTexturedSpanEnd gb{xb, coord(), coord(), depthValue(), channel(), channel(), channel()};
    four = base, eight = base;
    DrawGouraudTexturedSpan(y, ga, gb, texture.data(), four.Raster());
    avx2::DrawGouraudTexturedSpan8(y, ga, gb, texture.data(), eight.Raster());
    Compare("Gouraud-textured", n, four, eight);

    BumpTextureSpanEnd ba{xa, coord(), coord(), coord(), coord(), coord(), coord(), depthValue()};
    BumpTextureSpanEnd bb{xb, coord(), coord(), coord(), coord(), coord(), coord(), depthValue()};
    if (shared) {
      ba.p = ba.u, ba.q = ba.v;
      bb.p = bb.u, bb.q = bb.v;
    }
    four = base, eight = base;
    DrawBumpTextureSpan(y, ba, bb, slopes.data(), light.data(), texture.data(), four.Raster());
    avx2::DrawBumpTextureSpan8(y, ba, bb, slopes.data(), light.data(), texture.data(), eight.Raster());
    Compare("bump-texture", n, four, eight);
    if (failures > 20) break;
  }
  if (failures != 0) {
    std::printf("%d span(s) differ\n", failures);
    return 1;
  }
  std::printf("%d spans of each kind agree\n", spans);
  return 0;
#endif
}
