// Whether two render targets hold the same frame: the same size and every cell of both buffers equal (the rows'
// padding included). Compared as a bool, so that a mismatch of megabytes does not flood the log.
#pragma once

#include <cstring>

#include "pipeline/render_targets.h"

namespace kalvor::testing {

inline bool SameTargets(const RenderTargets& a, const RenderTargets& b) {
  const size_t bytes = a.Size().Cells() * sizeof(uint32_t);
  return a.Size() == b.Size() && std::memcmp(a.FrameBuffer, b.FrameBuffer, bytes) == 0 &&
         std::memcmp(a.DepthBuffer, b.DepthBuffer, bytes) == 0;
}

}  // namespace kalvor::testing
