// The last pixels of a grouped span (one to four, one to seven after groups of eight) are drawn as one masked
// group whose lanes may reach past the row end into the next row (or, on the last row, would reach past the
// targets, where single pixels are drawn instead). Every grouped form (flat, Gouraud, float depth in four and
// eight lanes, and the mapped lane spans of the textured, double-texture and Gouraud-textured triangles, the
// last two in four and eight lanes) must leave exactly the targets its one-pixel-at-a-time form leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "support/test_frame.h"
#include "raster/detail/span_forms.h"
#include "raster/flat_triangle.h"
#include "raster/float_depth_triangle.h"
#include "raster/gouraud_triangle.h"
#include "raster/mapped_test_support.h"
#include "raster/span_choice.h"
#if KALVOR_AVX2_SPANS
#include "raster/avx/mapped_spans_avx2.h"
#endif
#include "raster/triangle_test_support.h"

namespace kalvor {
namespace {

using testing::FloatCell;
using testing::TestTargets;

using SpanCall = std::function<void(int16_t y, int16_t left, int16_t right, const RasterTarget& target)>;

struct Form {
  const char* name;
  SpanCall grouped, scalar;
  int32_t depthClear;
  bool needsAvx;
  bool needsAvx2 = false;
};

// Whether this processor runs the form (the eight-lane ones need AVX, or AVX2).
bool Runs(const Form& form) {
  return !(form.needsAvx && !WideSpanAvailable()) && !(form.needsAvx2 && !WideMapSpansAvailable());
}

GouraudSpanEnd End(int16_t x, int32_t depth) { return {x, depth, 200, 20, 90}; }

// Texels that name their row and column, so a pixel from the wrong lane shows.
const uint32_t* Texels() {
  static const std::vector<uint32_t> map = testing::NamedMap();
  return map.data();
}
TexturedSpanEnd MapEnd(int16_t x, int32_t u, int32_t depth) { return {x, u, 7 * 256, depth}; }
BumpSpanEnd PairEnd(int16_t x, int32_t u, int32_t depth) { return {x, u, 7 * 256, 300 * 256 - u, 9 * 256, depth}; }
// Channels that run from above 255 to below 0, so both clamps of the shade factors meet the last pixels.
GouraudTexturedSpanEnd ShadeEnd(int16_t x, int32_t u, int32_t depth, int32_t channel) {
  return {x, u, 7 * 256, depth, channel, 300 * 256 - channel, channel / 2};
}

const Form Forms[] = {
    {"flat",
     [](int16_t y, int16_t l, int16_t r, const RasterTarget& t) {
       DrawFlatSpan(y, l, 0x100000, r, 0x200000, 0x123456u, t);
     },
     [](int16_t y, int16_t l, int16_t r, const RasterTarget& t) {
       DrawFlatSpanScalar(y, l, 0x100000, r, 0x200000, 0x123456u, t);
     },
     testing::IntDepthClear, false},
    {"gouraud",
     [](int16_t y, int16_t l, int16_t r, const RasterTarget& t) { DrawGouraudSpan(y, End(l, 4000), End(r, 9000), t); },
     [](int16_t y, int16_t l, int16_t r, const RasterTarget& t) {
       DrawGouraudSpanScalar(y, End(l, 4000), End(r, 9000), t);
     },
     testing::IntDepthClear, false},
    {"float four lanes",
     [](int16_t y, int16_t l, int16_t r, const RasterTarget& t) {
       DrawFloatDepthSpan4(y, l, 10.0f, r, 20.0f, 0x654321u, t);
     },
     [](int16_t y, int16_t l, int16_t r, const RasterTarget& t) {
       DrawFloatDepthSpanScalar(4, y, l, 10.0f, r, 20.0f, 0x654321u, t);
     },
     FloatCell(6000.1f), false},
    {"float eight lanes",
     [](int16_t y, int16_t l, int16_t r, const RasterTarget& t) {
       FloatDepthRowOf(8)(y, l, 10.0f, r, 20.0f, 0x654321u, t);
     },
     [](int16_t y, int16_t l, int16_t r, const RasterTarget& t) {
       DrawFloatDepthSpanScalar(8, y, l, 10.0f, r, 20.0f, 0x654321u, t);
     },
     FloatCell(6000.1f), true},
    {"textured",
     [](int16_t y, int16_t l, int16_t r, const RasterTarget& t) {
       DrawTexturedSpan(y, MapEnd(l, 3 * 256, 4000), MapEnd(r, 200 * 256, 9000), Texels(), t);
     },
     [](int16_t y, int16_t l, int16_t r, const RasterTarget& t) {
       DrawTexturedSpanScalar(y, MapEnd(l, 3 * 256, 4000), MapEnd(r, 200 * 256, 9000), Texels(), t);
     },
     testing::IntDepthClear, false},
    {"double texture",
     [](int16_t y, int16_t l, int16_t r, const RasterTarget& t) {
       DrawDoubleTextureSpan(y, PairEnd(l, 3 * 256, 4000), PairEnd(r, 200 * 256, 9000), Texels(), Texels(), t);
     },
     [](int16_t y, int16_t l, int16_t r, const RasterTarget& t) {
       DrawDoubleTextureSpanScalar(y, PairEnd(l, 3 * 256, 4000), PairEnd(r, 200 * 256, 9000), Texels(), Texels(), t);
     },
     testing::IntDepthClear, false},
#if KALVOR_AVX2_SPANS
    {"double texture eight lanes",
     [](int16_t y, int16_t l, int16_t r, const RasterTarget& t) {
       avx2::DrawDoubleTextureSpan8(y, PairEnd(l, 3 * 256, 4000), PairEnd(r, 200 * 256, 9000), Texels(), Texels(), t);
     },
     [](int16_t y, int16_t l, int16_t r, const RasterTarget& t) {
       DrawDoubleTextureSpanScalar(y, PairEnd(l, 3 * 256, 4000), PairEnd(r, 200 * 256, 9000), Texels(), Texels(), t);
     },
     testing::IntDepthClear, false, true},
    {"gouraud textured eight lanes",
     [](int16_t y, int16_t l, int16_t r, const RasterTarget& t) {
       avx2::DrawGouraudTexturedSpan8(y, ShadeEnd(l, 3 * 256, 4000, 400 * 256), ShadeEnd(r, 200 * 256, 9000, -90 * 256),
                                      Texels(), t);
     },
     [](int16_t y, int16_t l, int16_t r, const RasterTarget& t) {
       DrawGouraudTexturedSpanScalar(y, ShadeEnd(l, 3 * 256, 4000, 400 * 256), ShadeEnd(r, 200 * 256, 9000, -90 * 256),
                                     Texels(), t);
     },
     testing::IntDepthClear, false, true},
#endif
    {"gouraud textured",
     [](int16_t y, int16_t l, int16_t r, const RasterTarget& t) {
       DrawGouraudTexturedSpan(y, ShadeEnd(l, 3 * 256, 4000, 400 * 256), ShadeEnd(r, 200 * 256, 9000, -90 * 256),
                               Texels(), t);
     },
     [](int16_t y, int16_t l, int16_t r, const RasterTarget& t) {
       DrawGouraudTexturedSpanScalar(y, ShadeEnd(l, 3 * 256, 4000, 400 * 256), ShadeEnd(r, 200 * 256, 9000, -90 * 256),
                                     Texels(), t);
     },
     testing::IntDepthClear, false},
};

void ClearRows(TestTargets& t, int y, int32_t depthClear) {
  for (int r = y; r <= y + 1 && r < FrameHeight; ++r) {
    for (int x = 0; x < FrameWidth; ++x) {
      t.Pixel(x, r) = 0;
      t.Depth(x, r) = depthClear;
    }
  }
}

TEST(SpanTailTest, LastPixelsAtTheRightEdgeEqualThePixelByPixelForm) {
  for (const Form& form : Forms) {
    if (!Runs(form)) continue;
    TestTargets grouped(form.depthClear), scalar(form.depthClear);
    for (int y : {0, 336, FrameHeight - 1}) {
      for (int right : {1197, 1198, 1199, 1200, 1203}) {
        for (int count = 1; count <= 19; ++count) {
          ClearRows(grouped, y, form.depthClear);
          ClearRows(scalar, y, form.depthClear);
          const int16_t left = static_cast<int16_t>(std::min(right, 1200) - count);
          form.grouped(static_cast<int16_t>(y), left, static_cast<int16_t>(right), grouped.Target());
          form.scalar(static_cast<int16_t>(y), left, static_cast<int16_t>(right), scalar.Target());
          // Rows y - 1 .. y + 1 and the guard zones after the targets.
          ASSERT_TRUE(testing::RowsEqual(grouped, scalar, y))
              << form.name << " row " << y << " right " << right << " count " << count;
          // The span's own pixels were drawn, the first cells of the next row were left alone.
          ASSERT_NE(grouped.Pixel(left, y), 0u) << form.name;
          if (y + 1 < FrameHeight) {
            ASSERT_EQ(grouped.Pixel(0, y + 1), 0u) << form.name;
          }
        }
      }
    }
  }
}

// Spans whose first pixels lie behind nearer cells (depth 0, which every span's depth fails): every length up
// to past the short spans and a few groups, whole, cut at the left edge and cut at the right edge, hidden for
// none, a few or all of their pixels, the rest open or with every third cell nearer. Where the first pixel
// that passes lies, and how the groups meet it, must not change a byte of what the span leaves.
TEST(SpanTailTest, HiddenStartsEqualThePixelByPixelForm) {
  constexpr int y = 100;
  for (const Form& form : Forms) {
    if (!Runs(form)) continue;
    TestTargets grouped(form.depthClear), scalar(form.depthClear);
    for (int count = 1; count <= 40; ++count) {
      for (int left : {-7, 0, 13, FrameWidth - count + 5}) {
        for (int hidden : {0, 1, 3, 4, 5, 8, 9, 17, 40}) {
          for (bool holes : {false, true}) {
            ClearRows(grouped, y, form.depthClear);
            ClearRows(scalar, y, form.depthClear);
            for (int x = std::max(left, 0); x < std::min(left + count, FrameWidth); ++x) {
              const bool near = x < left + hidden || (holes && x % 3 == 0);
              if (near) grouped.Depth(x, y) = scalar.Depth(x, y) = 0;
            }
            const int16_t l = static_cast<int16_t>(left), r = static_cast<int16_t>(left + count);
            form.grouped(y, l, r, grouped.Target());
            form.scalar(y, l, r, scalar.Target());
            ASSERT_TRUE(testing::RowsEqual(grouped, scalar, y))
                << form.name << " left " << left << " count " << count << " hidden " << hidden << " holes " << holes;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace kalvor
