/*
 * Checks and derives frame sizes, from text, from a window's client area or from a direct request.
 * ParseFrameSize and FrameForClient only compute a size and write their result on success alone;
 * ResizeFrame applies one to the viewer's targets and scale.
 */
#include "shell/frame_size.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "pipeline/view_state.h"
#include "shell/platform.h"

namespace kalvor {

namespace {

// A whole decimal number of 1 to 9 digits from text[0 .. length).
bool ParseSide(const char* text, size_t length, int64_t& value) {
  // Nine digits keep each side below 10^9, so even the product of two sides, below 10^18, fits in
  // int64_t.
  if (length == 0 || length > 9) return false;
  value = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

std::string FrameSizeLimits() {
  return std::to_string(MinFrameSide) + " to " + std::to_string(MaxFrameSide) + " each side, at most 7680 x 4320 pixels";
}

bool ParseFrameSize(const char* text, FrameSize& size) {
  if (text == nullptr) return false;
  // The text is split at the first x: "640x480" gives 640 and 480. A second x lands in the height
  // part, where ParseSide refuses it as a non-digit.
  const char* x = std::strpbrk(text, "xX");
  if (x == nullptr) return false;
  int64_t width = 0, height = 0;
  if (!ParseSide(text, static_cast<size_t>(x - text), width) || !ParseSide(x + 1, std::strlen(x + 1), height) ||
      !FrameSizeAllowed(width, height)) {
    return false;
  }
  size = FrameSize(static_cast<int32_t>(width), static_cast<int32_t>(height));
  return true;
}

bool FrameForClient(int clientWidth, int clientHeight, FrameSize& frame) {
  const int width = std::min(clientWidth, MaxFrameSide);
  int height = std::min(clientHeight - StripHeight, MaxFrameSide);
  if (width < MinFrameSide || height < MinFrameSide) return false;
  // The division rounds down, so width * height cannot pass the limit. With 7680 x 4320 = 33177600
  // pixels allowed, a width of 8192 leaves 4050 rows.
  height = static_cast<int>(std::min<int64_t>(height, MaxFramePixels / width));
  frame = FrameSize(width, height);
  return true;
}

bool ResizeFrame(ViewerState& state, int width, int height) {
  if (!FrameSizeAllowed(width, height)) return false;
  // Read before Resize replaces it, because rescaling needs the old height. Only the heights go
  // into the scale, so a change of width alone passes the same height twice.
  const FrameSize old = state.targets.Size();
  const FrameSize size(width, height);
  if (size == old) return true;
  state.targets.Resize(size);
  state.view.scale = RescaleFor(state.view.scale, old.height, size.height);
  return true;
}

}  // namespace kalvor
