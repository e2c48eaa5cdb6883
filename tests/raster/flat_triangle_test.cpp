#include "support/test_frame.h"
#include "raster/flat_triangle.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "common/fixed_point.h"
#include "raster/detail/span_forms.h"
#include "raster/triangle_test_support.h"

namespace kalvor {
namespace {

using testing::ColumnRange;
using testing::Point;
using testing::TestTargets;

constexpr uint32_t Red = 0xFFFF0000u;

struct SpanCase {
  const char* name;
  int y, xLong, xShort;
  std::vector<int> columns;  // expected columns drawn on row y
};

TEST(FlatSpanTest, ColumnsRowsAndExclusiveEnds) {
  const SpanCase cases[] = {
      {"ten to thirteen", 5, 10, 13, ColumnRange(10, 12)},
      {"given right to left", 5, 13, 10, ColumnRange(10, 12)},
      {"equal ends", 5, 7, 7, {}},
      {"clipped left", 5, -50, 50, ColumnRange(0, 49)},
      {"cut at the right", 5, 1190, 1300, ColumnRange(1190, 1199)},
      {"last column", 5, 1199, 1200, {1199}},
      {"starts at 1200", 5, 1200, 1300, {}},
      {"ends at column 0", 5, -20, 0, {}},
      {"ends at column 1", 5, -20, 1, {0}},
      {"row -1", -1, 10, 20, {}},
      {"row 0", 0, 10, 20, ColumnRange(10, 19)},
      {"row 674", 674, 10, 20, ColumnRange(10, 19)},
      {"row 675", 675, 10, 20, {}},
      {"far off row", -32768, 10, 20, {}},
  };
  for (const SpanCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestTargets t;
    DrawFlatSpan(static_cast<int16_t>(c.y), static_cast<int16_t>(c.xLong), 0, static_cast<int16_t>(c.xShort), 0, Red,
                 t.Target());
    EXPECT_TRUE(t.GuardsIntact());
    if (c.y >= 0 && c.y < FrameHeight) {
      EXPECT_EQ(t.ChangedColumns(c.y), c.columns);
    }
    int changedRows = 0;
    for (int y = 0; y < FrameHeight; ++y) changedRows += t.ChangedColumns(y).empty() ? 0 : 1;
    EXPECT_EQ(changedRows, c.columns.empty() ? 0 : 1);
  }
}

TEST(FlatSpanTest, DepthFromUnclippedEnds) {
  struct DepthCase {
    const char* name;
    int xLong, xShort;
    int32_t zLong, zShort;
    std::vector<std::pair<int, int32_t>> expected;  // column, stored depth
  };
  const DepthCase cases[] = {
      // dz = 65536; column 0 is 50 steps from the unclipped left end.
      {"clip by 50", -50, 50, 0, 100 * 65536, {{0, 50 * 65536}, {49, 99 * 65536}}},
      // 1000 / 100 = 10; the ends may come in either order.
      {"reversed ends", 50, -50, 1000, 0, {{0, 500}, {49, 990}}},
      // -1005 / 100 truncates toward zero to -10.
      {"negative slope truncates", -50, 50, 0, -1005, {{0, -500}, {49, -990}}},
      {"no clip", 10, 13, 300, 0, {{10, 300}, {11, 200}, {12, 100}}},
  };
  for (const DepthCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestTargets t;
    DrawFlatSpan(7, static_cast<int16_t>(c.xLong), c.zLong, static_cast<int16_t>(c.xShort), c.zShort, Red,
                 t.Target());
    for (const auto& [x, z] : c.expected) EXPECT_EQ(t.Depth(x, 7), z) << "column " << x;
  }
}

TEST(FlatSpanTest, EqualDepthKeepsPixelInGroupsAndSingles) {
  // Seven pixels: one group of four (columns 20..23) and three singles (24..26), constant depth 1000.
  TestTargets t;
  for (int x = 20; x < 27; ++x) t.Depth(x, 3) = 2000;
  t.Depth(21, 3) = 1000;  // equal, inside the group
  t.Depth(25, 3) = 1000;  // equal, a single pixel
  t.Depth(22, 3) = 999;   // nearer
  DrawFlatSpan(3, 20, 1000, 27, 1000, Red, t.Target());
  EXPECT_EQ(t.ChangedColumns(3), (std::vector<int>{20, 23, 24, 26}));
  EXPECT_EQ(t.Depth(21, 3), 1000);
  EXPECT_EQ(t.Depth(22, 3), 999);
  EXPECT_EQ(t.Depth(20, 3), 1000);
}

TEST(FlatSpanTest, GroupWithNoPassingPixelTouchesNothing) {
  TestTargets t;
  for (int x = 0; x < 8; ++x) {
    t.Pixel(x, 1) = 0x12345678u;
    t.Depth(x, 1) = x < 4 ? 10 : 100000;
  }
  DrawFlatSpan(1, 0, 50, 8, 50, Red, t.Target());
  for (int x = 0; x < 4; ++x) EXPECT_EQ(t.Pixel(x, 1), 0x12345678u);
  for (int x = 4; x < 8; ++x) EXPECT_EQ(t.Pixel(x, 1), Red);
}

TEST(FlatSpanTest, AlphaForcedOpaque) {
  TestTargets t;
  DrawFlatSpan(0, 0, 0, 5, 0, 0x00123456u, t.Target());
  DrawFlatSpan(1, 0, 0, 5, 0, 0x7F123456u, t.Target());
  for (int x = 0; x < 5; ++x) {
    EXPECT_EQ(t.Pixel(x, 0), 0xFF123456u);
    EXPECT_EQ(t.Pixel(x, 1), 0xFF123456u);
  }
}

// Grouped span against the one-pixel-at-a-time form over random spans and random depth rows.
TEST(FlatSpanTest, GroupedEqualsPixelByPixel) {
  std::mt19937 rng(1234);
  TestTargets grouped, scalar;
  for (int n = 0; n < 400; ++n) {
    const int width = n < 90 ? n / 10 + 1 : static_cast<int>(rng() % 1500);
    const int left = n < 90 ? static_cast<int>(rng() % 40) - 4 : static_cast<int>(rng() % 1600) - 300;
    const int32_t zLeft = static_cast<int32_t>(rng() % 200000) - 100000;
    const int32_t zRight = static_cast<int32_t>(rng() % 200000) - 100000;
    const int y = static_cast<int>(rng() % FrameHeight);
    for (int x = 0; x < FrameWidth; ++x) {
      const int32_t stored = static_cast<int32_t>(rng() % 200000) - 100000;
      grouped.Depth(x, y) = scalar.Depth(x, y) = stored;
      grouped.Pixel(x, y) = scalar.Pixel(x, y) = 0;
    }
    const bool swapEnds = rng() % 2;
    const int16_t xa = static_cast<int16_t>(swapEnds ? left + width : left);
    const int16_t xb = static_cast<int16_t>(swapEnds ? left : left + width);
    DrawFlatSpan(static_cast<int16_t>(y), xa, zLeft, xb, zRight, 0x00ABCDEFu, grouped.Target());
    DrawFlatSpanScalar(static_cast<int16_t>(y), xa, zLeft, xb, zRight, 0x00ABCDEFu, scalar.Target());
    ASSERT_TRUE(testing::RowsEqual(grouped, scalar, y)) << "left " << left << " width " << width;
  }
  EXPECT_TRUE(grouped == scalar);
}

TEST(FlatTriangleTest, FlatTopRightTriangle) {
  // (0,0) and (4,0) on the top row, (0,4) below: rows 0..3 hold 4, 3, 2, 1 pixels; row 4 is not drawn.
  TestTargets t;
  DrawFlatTriangle({{Point(0, 0), 10}, {Point(4, 0), 10}, {Point(0, 4), 10}}, Red, t.Target());
  for (int y = 0; y < 4; ++y) EXPECT_EQ(t.ChangedColumns(y), ColumnRange(0, 3 - y)) << "row " << y;
  EXPECT_TRUE(t.ChangedColumns(4).empty());
  EXPECT_EQ(t.Depth(0, 0), 10 * 65536);
}

TEST(FlatTriangleTest, FlatBottomUsesTruncatedSlopeAndSkipsBottomRow) {
  // Long edge (0,0)-(10,3): slope 2560 / 3 = 853; rows 0, 1, 2 end at 0, 3, 6.
  TestTargets t;
  DrawFlatTriangle({{Point(0, 0), 0}, {Point(0, 3), 0}, {Point(10, 3), 0}}, Red, t.Target());
  EXPECT_TRUE(t.ChangedColumns(0).empty());
  EXPECT_EQ(t.ChangedColumns(1), ColumnRange(0, 2));
  EXPECT_EQ(t.ChangedColumns(2), ColumnRange(0, 5));
  EXPECT_TRUE(t.ChangedColumns(3).empty());
}

TEST(FlatTriangleTest, EdgeColumnRoundsTowardMinusInfinity) {
  // Long edge (5,0)-(-5,3): slope -853; row 2 is at 1280 - 1706 = -426, column -2 (not -1), so the span
  // from -2 to 5 has width 7 and column 0 lies two of its pixel steps from the long-edge end.
  TestTargets t;
  DrawFlatTriangle({{Point(5, 0), 0}, {Point(5, 3), 0}, {Point(-5, 3), 7}}, Red, t.Target());
  // Row 2: long-edge depth 2 x (7 x 65536 / 3) = 305834, short edge 0 at column 5.
  const int32_t zLong = 2 * (7 * 65536 / 3);
  const int32_t dz = (0 - zLong) / 7;
  EXPECT_EQ(t.ChangedColumns(2), ColumnRange(0, 4));
  EXPECT_EQ(t.Depth(0, 2), zLong + 2 * dz);
}

TEST(FlatTriangleTest, DepthInterpolatedAcrossTriangle) {
  // Depth grows by one unit per column: 16.16 cell = x * 65536.
  TestTargets t;
  DrawFlatTriangle({{Point(0, 0), 0}, {Point(10, 0), 10}, {Point(0, 10), 0}}, Red, t.Target());
  EXPECT_EQ(t.Depth(3, 5), 3 * 65536);
  EXPECT_EQ(t.Depth(0, 9), 0);
  EXPECT_EQ(t.Depth(6, 0), 6 * 65536);
}

TEST(FlatTriangleTest, ZeroHeightDrawsNothing) {
  TestTargets t;
  DrawFlatTriangle({{Point(10, 20), 0}, {Point(500, 20), 0}, {Point(30, 20), 0}}, Red, t.Target());
  EXPECT_TRUE(t.ChangedColumns(20).empty());
}

TEST(FlatTriangleTest, BothWindingsAndAllCornerOrdersFillTheSamePixels) {
  const DepthCorner corners[3] = {{Point(100, 37), 900}, {Point(431, 200), 1100}, {Point(17, 333), 1020}};
  testing::ExpectAllCornerOrdersMatch(corners, 300,
                                      [](const auto& c, TestTargets& t) { DrawFlatTriangle(c, Red, t.Target()); });
}

TEST(FlatTriangleTest, AllNegativeXOrYIsRejectedWithoutTouchingTargets) {
  const RasterTarget none{nullptr, nullptr};
  DrawFlatTriangle({{Point(-1, 10), 0}, {Point(-300, 500), 0}, {Point(-2, 600), 0}}, Red, none);
  DrawFlatTriangle({{Point(10, -1), 0}, {Point(500, -300), 0}, {Point(600, -2), 0}}, Red, none);
}

TEST(FlatTriangleTest, RowsOutsideTheScreenAreNotDrawn) {
  TestTargets t;
  DrawFlatTriangle({{Point(0, -5), 0}, {Point(1100, -5), 0}, {Point(0, 700), 0}}, Red, t.Target());
  EXPECT_FALSE(t.ChangedColumns(0).empty());
  EXPECT_FALSE(t.ChangedColumns(674).empty());
  EXPECT_TRUE(t.GuardsIntact());
}

// Far-off and huge triangles: the walker's jump over rows above the screen and its stop below it must
// give the pixels of a plain row-by-row walk, and nothing may land outside the targets.
// Triangles sharing edges tile a region without gaps or double-drawn pixels: a 6 x 6 grid of cells 40 pixels
// wide, inner points jittered, two triangles per cell in mixed corner orders. The border is straight, so
// the region is exactly columns 100..339 and rows 100..339 (left and top included, right and bottom not).
TEST(FlatTriangleTest, SharedEdgesTileWithoutGapsOrOverlap) {
  std::mt19937 rng(3);
  constexpr int N = 6, Cell = 40, Origin = 100;
  ScreenPoint grid[N + 1][N + 1];
  for (int j = 0; j <= N; ++j) {
    for (int i = 0; i <= N; ++i) {
      const bool inner = i > 0 && i < N && j > 0 && j < N;
      const int jx = inner ? static_cast<int>(rng() % 29) - 14 : 0, jy = inner ? static_cast<int>(rng() % 29) - 14 : 0;
      grid[j][i] = Point(Origin + i * Cell + jx, Origin + j * Cell + jy);
    }
  }
  std::vector<int> coverage(FramePixels, 0);
  TestTargets t;
  auto draw = [&](ScreenPoint a, ScreenPoint b, ScreenPoint c) {
    DrawFlatTriangle({{a, 0}, {b, 0}, {c, 0}}, Red, t.Target());
    for (int y = 0; y < FrameHeight; ++y) {
      for (int x : t.ChangedColumns(y)) {
        ++coverage[y * FrameWidth + x];
        t.Pixel(x, y) = 0;
        t.Depth(x, y) = testing::IntDepthClear;
      }
    }
  };
  for (int j = 0; j < N; ++j) {
    for (int i = 0; i < N; ++i) {
      const ScreenPoint a = grid[j][i], b = grid[j][i + 1], c = grid[j + 1][i], d = grid[j + 1][i + 1];
      if ((i + j) % 2 == 0) {
        draw(a, b, d);
        draw(c, a, d);
      } else {
        draw(b, c, a);
        draw(d, c, b);
      }
    }
  }
  for (int y = 0; y < FrameHeight; ++y) {
    for (int x = 0; x < FrameWidth; ++x) {
      const bool inside = x >= Origin && x < Origin + N * Cell && y >= Origin && y < Origin + N * Cell;
      ASSERT_EQ(coverage[y * FrameWidth + x], inside ? 1 : 0) << "pixel " << x << "," << y;
    }
  }
}

TEST(FlatTriangleTest, HugeTrianglesEqualRowByRowWalk) {
  testing::ExpectHugeTrianglesMatchReference(77, testing::IntDepthClear, [](std::mt19937& rng, const ScreenPoint(&p)[3],
                                                                           RasterTarget fast, RasterTarget reference) {
    int16_t z[3];
    for (int16_t& zk : z) zk = static_cast<int16_t>(static_cast<int32_t>(rng() % 65536) - 32768);
    DrawFlatTriangle({{p[0], z[0]}, {p[1], z[1]}, {p[2], z[2]}}, Red, fast);
    const int32_t zs[3] = {z[0] * 65536, z[1] * 65536, z[2] * 65536};
    testing::ReferenceWalk(
        p, zs,
        [](int32_t a, int32_t b, int16_t dy) {
          const int16_t dz = static_cast<int16_t>((b >> 16) - (a >> 16));
          return DivTrunc(static_cast<int32_t>(static_cast<uint32_t>(dz) * 65536u), dy);
        },
        [](int32_t& a, int32_t s) { a = WrapAdd(a, s); },
        [&](int16_t y, int16_t xl, int32_t zl, int16_t xs, int32_t zsh) {
          DrawFlatSpanScalar(y, xl, zl, xs, zsh, Red, reference);
        });
  });
}

}  // namespace
}  // namespace kalvor
