#include "pipeline/render_targets.h"

#include <algorithm>

#include "common/fixed_point.h"
#include "pipeline/detail/byte_lanes.h"

namespace kalvor {

namespace {

// Rows 1..671 are faded; 672 is zeroed; 673 and 674 keep what was drawn there.
constexpr int FadeFirstRow = 1;
constexpr int FadeLastRow = 671;
constexpr int FadeZeroRow = 672;

void FadePassGrouped(uint32_t* frameBuffer) {
  using namespace bytelanes;
  const Bytes16 one = SplatBytes(1);
  std::fill(frameBuffer, frameBuffer + FrameWidth, 0u);
  uint32_t* const end = frameBuffer + (FadeLastRow + 1) * FrameWidth;
  // In place and in memory order: each group is stored before the next one loads its left neighbour.
  for (uint32_t* group = frameBuffer + FadeFirstRow * FrameWidth; group < end; group += 4) {
    const Bytes16 below = LoadBytes(group + FrameWidth);
    const Bytes16 above = LoadBytes(group - FrameWidth);
    const Bytes16 left = LoadBytes(group - 4);
    const Bytes16 right = LoadBytes(group + 4);
    const Bytes16 mean = MeanRoundedUp(MeanRoundedUp(below, above), MeanRoundedUp(left, right));
    StoreBytes(group, SubtractSaturated(mean, one));
  }
  std::fill(frameBuffer + FadeZeroRow * FrameWidth, frameBuffer + (FadeZeroRow + 1) * FrameWidth, 0u);
}

uint8_t RoundedUpMean(uint32_t m, uint32_t n) { return static_cast<uint8_t>((m + n + 1) >> 1); }

void FadePassScalar(uint32_t* frameBuffer) {
  uint8_t* const bytes = reinterpret_cast<uint8_t*>(frameBuffer);
  constexpr int rowBytes = FrameWidth * 4;
  constexpr int groupBytes = 16;
  std::fill(bytes, bytes + rowBytes, uint8_t{0});
  for (int i = FadeFirstRow * rowBytes; i < (FadeLastRow + 1) * rowBytes; i += groupBytes) {
    // Neighbours of the group are read before any of its bytes is replaced, as the grouped pass does.
    uint8_t faded[groupBytes];
    for (int k = 0; k < groupBytes; ++k) {
      const int at = i + k;
      const uint8_t mean = RoundedUpMean(RoundedUpMean(bytes[at + rowBytes], bytes[at - rowBytes]),
                                         RoundedUpMean(bytes[at - groupBytes], bytes[at + groupBytes]));
      faded[k] = mean == 0 ? 0 : static_cast<uint8_t>(mean - 1);
    }
    std::copy(faded, faded + groupBytes, bytes + i);
  }
  std::fill(bytes + FadeZeroRow * rowBytes, bytes + (FadeZeroRow + 1) * rowBytes, uint8_t{0});
}

}  // namespace

void FadeFrame(uint32_t* frameBuffer, int passes) {
  for (int pass = 0; pass < passes; ++pass) FadePassGrouped(frameBuffer);
}

void FadeFrameScalar(uint32_t* frameBuffer, int passes) {
  for (int pass = 0; pass < passes; ++pass) FadePassScalar(frameBuffer);
}

void PrepareTargets(RenderTargets& targets, RenderMode mode, bool trail) {
  if (trail) {
    FadeFrame(targets.FrameBuffer, 1);
  } else {
    std::fill(targets.FrameBuffer, targets.FrameBuffer + FramePixels, 0u);
  }
  std::fill(targets.DepthBuffer, targets.DepthBuffer + FramePixels, DepthClearOf(mode));
}

int32_t DepthClearOf(RenderMode mode) {
  return TraitsOf(mode).depth == DepthKind::Float ? static_cast<int32_t>(FloatDepthClearBits) : IntegerDepthClear;
}

void ClearRows(RenderTargets& targets, RowBand band, bool frame, int32_t depthClear) {
  const int32_t first = band.first * FrameWidth, end = band.end * FrameWidth;
  if (frame) std::fill(targets.FrameBuffer + first, targets.FrameBuffer + end, 0u);
  std::fill(targets.DepthBuffer + first, targets.DepthBuffer + end, depthClear);
}

}  // namespace kalvor
