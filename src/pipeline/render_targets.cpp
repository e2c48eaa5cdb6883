#include "pipeline/render_targets.h"

#include <algorithm>
#include <cstddef>

#include "common/fixed_point.h"
#include "pipeline/detail/byte_lanes.h"

namespace kalvor {

namespace {

// Row 0 is zeroed, rows 1 .. H-4 are faded, H-3 is zeroed, and H-2 and H-1 keep what was drawn there (rows
// 1..671, 672 and 673, 674 of a 675-row frame). Each row is `stride` cells, a multiple of four, so every group
// lies in one row; its left and right neighbours four cells away run on into the rows before and after.
constexpr int FadeFirstRow = 1;
int FadeZeroRow(FrameSize size) { return size.height - 3; }

void FadePassGrouped(uint32_t* frameBuffer, FrameSize size) {
  using namespace bytelanes;
  const Bytes16 one = SplatBytes(1);
  const ptrdiff_t stride = size.stride;
  std::fill(frameBuffer, frameBuffer + stride, 0u);
  uint32_t* const end = frameBuffer + FadeZeroRow(size) * stride;
  // In place and in memory order: each group is stored before the next one loads its left neighbour.
  for (uint32_t* group = frameBuffer + FadeFirstRow * stride; group < end; group += 4) {
    const Bytes16 below = LoadBytes(group + stride);
    const Bytes16 above = LoadBytes(group - stride);
    const Bytes16 left = LoadBytes(group - 4);
    const Bytes16 right = LoadBytes(group + 4);
    const Bytes16 mean = MeanRoundedUp(MeanRoundedUp(below, above), MeanRoundedUp(left, right));
    StoreBytes(group, SubtractSaturated(mean, one));
  }
  std::fill(end, end + stride, 0u);
}

uint8_t RoundedUpMean(uint32_t m, uint32_t n) { return static_cast<uint8_t>((m + n + 1) >> 1); }

void FadePassScalar(uint32_t* frameBuffer, FrameSize size) {
  uint8_t* const bytes = reinterpret_cast<uint8_t*>(frameBuffer);
  const ptrdiff_t rowBytes = size.stride * 4;
  constexpr int groupBytes = 16;
  std::fill(bytes, bytes + rowBytes, uint8_t{0});
  for (ptrdiff_t i = FadeFirstRow * rowBytes; i < FadeZeroRow(size) * rowBytes; i += groupBytes) {
    // Neighbours of the group are read before any of its bytes is replaced, as the grouped pass does.
    uint8_t faded[groupBytes];
    for (int k = 0; k < groupBytes; ++k) {
      const ptrdiff_t at = i + k;
      const uint8_t mean = RoundedUpMean(RoundedUpMean(bytes[at + rowBytes], bytes[at - rowBytes]),
                                         RoundedUpMean(bytes[at - groupBytes], bytes[at + groupBytes]));
      faded[k] = mean == 0 ? 0 : static_cast<uint8_t>(mean - 1);
    }
    std::copy(faded, faded + groupBytes, bytes + i);
  }
  std::fill(bytes + FadeZeroRow(size) * rowBytes, bytes + (FadeZeroRow(size) + 1) * rowBytes, uint8_t{0});
}

}  // namespace

void FadeFrame(uint32_t* frameBuffer, FrameSize size, int passes) {
  for (int pass = 0; pass < passes; ++pass) FadePassGrouped(frameBuffer, size);
}

void FadeFrameScalar(uint32_t* frameBuffer, FrameSize size, int passes) {
  for (int pass = 0; pass < passes; ++pass) FadePassScalar(frameBuffer, size);
}

void PrepareTargets(RenderTargets& targets, RenderMode mode, bool trail) {
  if (trail) {
    FadeFrame(targets.FrameBuffer, targets.Size(), 1);
  } else {
    std::fill(targets.FrameBuffer, targets.FrameBuffer + targets.Size().Cells(), 0u);
  }
  std::fill(targets.DepthBuffer, targets.DepthBuffer + targets.Size().Cells(), DepthClearOf(mode));
}

int32_t DepthClearOf(RenderMode mode) {
  return TraitsOf(mode).depth == DepthKind::Float ? static_cast<int32_t>(FloatDepthClearBits) : IntegerDepthClear;
}

void ClearRows(RenderTargets& targets, RowBand band, bool frame, int32_t depthClear) {
  if (band.end <= band.first) return;
  const ptrdiff_t stride = targets.Size().stride;
  const ptrdiff_t first = band.first * stride, end = band.end * stride;
  if (frame) std::fill(targets.FrameBuffer + first, targets.FrameBuffer + end, 0u);
  std::fill(targets.DepthBuffer + first, targets.DepthBuffer + end, depthClear);
}

}  // namespace kalvor
