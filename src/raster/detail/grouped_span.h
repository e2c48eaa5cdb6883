// The pixel order of every grouped span (private to the rasterizers): groups of L pixels from the first one,
// then the last pixels as one masked group where its cells lie inside the targets, else one at a time.
//
// Free of any instruction set, so the eight-lane span's AVX unit shares it: that unit passes a Unit tag
// declared in an anonymous namespace of its own, which gives its instances internal linkage, so the linker
// cannot hand an AVX-encoded instance to SSE2 callers (nor the reverse).
#pragma once

#include <cstdint>

namespace kalvor {
namespace span {

// The Unit of the SSE2 core.
struct CoreUnit {};

// group(i) draws pixels i .. i+L-1. The groups run while more than L pixels remain, so the tail holds 1 .. L
// pixels and the span's length decides no further branch; with WholeLastGroup they run while L remain, and
// the tail holds 0 .. L-1 pixels (0: nothing follows). Then tail(i, n) draws pixels i .. i+n-1 as one masked
// group if fits(i, n), else singles(i, n) draws them one at a time. Each must give every pixel the value the
// span's one-pixel-at-a-time form gives it.
template <int L, bool WholeLastGroup = false, class Unit = CoreUnit, class GroupFn, class FitsFn, class TailFn,
          class SinglesFn>
__attribute__((always_inline)) inline void FillGroupedSpan(int32_t count, GroupFn&& group, FitsFn&& fits,
                                                           TailFn&& tail, SinglesFn&& singles) {
  int32_t i = 0;
  for (; WholeLastGroup ? count - i >= L : count - i > L; i += L) group(i);
  const int32_t n = count - i;
  if (WholeLastGroup && n == 0) return;
  if (fits(i, n)) {
    tail(i, n);
    return;
  }
  singles(i, n);
}

}  // namespace span
}  // namespace kalvor
