// Render targets for the triangle tests: the two buffers of a frame (1200 x 675 unless a size is given) with guard
// zones before and after, so that a write outside the targets shows up as a changed guard cell.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "support/test_frame.h"
#include "common/fixed_point.h"
#include "raster/raster_types.h"

namespace kalvor::testing {

constexpr int32_t IntDepthClear = 0x13880000;  // the integer clear value of the depth buffer
constexpr uint32_t FrameGuard = 0xA5A5A5A5u;
constexpr int32_t DepthGuard = INT32_MAX;  // any depth passes against it, so a stray write changes it

inline int32_t FloatCell(float f) {
  int32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}
inline float CellFloat(int32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

class TestTargets {
 public:
  explicit TestTargets(int32_t depthClear = IntDepthClear, uint32_t frameClear = 0, FrameSize size = FrameSize{})
      : size_(size), Guard(2 * static_cast<size_t>(size.stride)), frame_(size.Cells() + 2 * Guard, FrameGuard),
        depth_(size.Cells() + 2 * Guard, DepthGuard) {
    std::fill(frame_.begin() + Guard, frame_.end() - Guard, frameClear);
    std::fill(depth_.begin() + Guard, depth_.end() - Guard, depthClear);
  }

  FrameSize Size() const { return size_; }
  RasterTarget Target() { return {frame_.data() + Guard, depth_.data() + Guard, RowBand{0, size_.height}, size_}; }
  uint32_t& Pixel(int x, int y) { return frame_[Guard + static_cast<size_t>(y) * size_.stride + x]; }
  int32_t& Depth(int x, int y) { return depth_[Guard + static_cast<size_t>(y) * size_.stride + x]; }

  bool GuardsIntact() const {
    for (size_t i = 0; i < Guard; ++i) {
      if (frame_[i] != FrameGuard || frame_[frame_.size() - 1 - i] != FrameGuard) return false;
      if (depth_[i] != DepthGuard || depth_[depth_.size() - 1 - i] != DepthGuard) return false;
    }
    return true;
  }
  // Columns of row y whose pixel differs from `background`, in order.
  std::vector<int> ChangedColumns(int y, uint32_t background = 0) {
    std::vector<int> columns;
    for (int x = 0; x < size_.width; ++x) {
      if (Pixel(x, y) != background) columns.push_back(x);
    }
    return columns;
  }
  bool AnyPixelChanged(uint32_t background = 0) const {
    return std::any_of(frame_.begin() + Guard, frame_.end() - Guard, [&](uint32_t v) { return v != background; });
  }
  bool operator==(const TestTargets& o) const { return frame_ == o.frame_ && depth_ == o.depth_; }

  std::vector<uint32_t>& FrameStore() { return frame_; }
  std::vector<int32_t>& DepthStore() { return depth_; }

 private:
  FrameSize size_;

 public:
  const size_t Guard;  // cells before and after each buffer

 private:
  std::vector<uint32_t> frame_;
  std::vector<int32_t> depth_;
};

inline ScreenPoint Point(int x, int y) { return MakeScreenPoint(static_cast<int16_t>(x), static_cast<int16_t>(y)); }

// Shade channels and depth of a Gouraud corner, for tables of corners.
struct Shade {
  uint16_t blue, green, red;
  int16_t depth;
};
inline ShadeCorner ShadeAt(ScreenPoint p, const Shade& s) { return {p, s.depth, s.blue, s.green, s.red}; }
inline ShadeMapCorner ShadeAt(ScreenPoint p, const Shade& s, uint32_t tex) {
  return {p, s.depth, s.blue, s.green, s.red, tex};
}

// draw(corners, targets) draws the triangle of `corners` in the order given. Every order of the three must give
// the bytes of the order passed in, which must draw at least `minPixelsOnRow200` pixels on row 200.
template <class Corner, class DrawFn>
void ExpectAllCornerOrdersMatch(const Corner (&corners)[3], size_t minPixelsOnRow200, DrawFn draw) {
  TestTargets first;
  draw(corners, first);
  EXPECT_GE(first.ChangedColumns(200).size(), minPixelsOnRow200);
  const int orders[5][3] = {{0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  for (const auto& q : orders) {
    const Corner reordered[3] = {corners[q[0]], corners[q[1]], corners[q[2]]};
    TestTargets t;
    draw(reordered, t);
    EXPECT_TRUE(t == first) << q[0] << q[1] << q[2];
  }
}

// Row-by-row walk of a triangle, the plain form of the shared walker: every row y0 .. y2-1 goes to `span`,
// whether it can draw or not. Attr is the caller's attribute record; slope(a, b, dy) gives an edge's per-row
// step of it (dy != 0), step(attr, slope) adds one.
template <class Attr, class SlopeFn, class StepFn, class SpanFn>
void ReferenceWalk(const ScreenPoint (&p)[3], const Attr (&attr)[3], SlopeFn slope, StepFn step, SpanFn span) {
  int s[3] = {0, 1, 2};
  for (;;) {
    if (PointY(p[s[0]]) > PointY(p[s[1]])) std::swap(s[0], s[1]);
    if (PointY(p[s[1]]) <= PointY(p[s[2]])) break;
    std::swap(s[1], s[2]);
  }
  if ((p[0] & p[1] & p[2] & 0x80008000u) != 0) return;
  struct Edge {
    int32_t x;
    Attr a;
  };
  auto edgeSlope = [&](int from, int to) {
    const int16_t dy = static_cast<int16_t>(PointY(p[to]) - PointY(p[from]));
    if (dy == 0) return Edge{0, Attr{}};
    const int16_t dx = static_cast<int16_t>(PointX(p[to]) - PointX(p[from]));
    const int32_t sx = (dx * 256) / dy;
    return Edge{sx, slope(attr[from], attr[to], dy)};
  };
  auto start = [&](int k) { return Edge{static_cast<int32_t>(static_cast<uint32_t>(PointX(p[k])) << 8), attr[k]}; };
  auto add = [&](Edge& e, const Edge& d) {
    e.x = static_cast<int32_t>(static_cast<uint32_t>(e.x) + static_cast<uint32_t>(d.x));
    step(e.a, d.a);
  };
  auto column = [](int32_t x) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(x >> 8))); };
  const Edge s02 = edgeSlope(s[0], s[2]), s01 = edgeSlope(s[0], s[1]), s12 = edgeSlope(s[1], s[2]);
  Edge longEdge = start(s[0]), shortEdge = start(s[0]);
  for (int16_t y = PointY(p[s[0]]); y < PointY(p[s[1]]); ++y) {
    span(y, column(longEdge.x), longEdge.a, column(shortEdge.x), shortEdge.a);
    add(longEdge, s02);
    add(shortEdge, s01);
  }
  shortEdge = start(s[1]);
  for (int16_t y = PointY(p[s[1]]); y < PointY(p[s[2]]); ++y) {
    span(y, column(longEdge.x), longEdge.a, column(shortEdge.x), shortEdge.a);
    add(longEdge, s02);
    add(shortEdge, s12);
  }
}

// Random 16-bit coordinate spread over the whole range, with a bias toward a screen of `side` columns (or rows)
// and its borders.
inline int16_t RandomCoordinate(std::mt19937& rng, int side = 1200) {
  switch (rng() % 4) {
    case 0: return static_cast<int16_t>(static_cast<int32_t>(rng() % 65536) - 32768);
    case 1: return static_cast<int16_t>(static_cast<int32_t>(rng() % 3000) - 1000);
    case 2: return static_cast<int16_t>(rng() % 2 ? 32767 - static_cast<int32_t>(rng() % 8) : -32768 + static_cast<int32_t>(rng() % 8));
    default: return static_cast<int16_t>(static_cast<int32_t>(rng() % static_cast<uint32_t>(side + 200)) - 100);
  }
}

// Rows y-1 .. y+1 of both buffers are equal (the rows a one-row span may touch, and its neighbours).
inline bool RowsEqual(TestTargets& a, TestTargets& b, int y) {
  for (int r = y - 1; r <= y + 1; ++r) {
    if (r < 0 || r >= a.Size().height) continue;
    for (int x = 0; x < a.Size().width; ++x) {
      if (a.Pixel(x, r) != b.Pixel(x, r) || a.Depth(x, r) != b.Depth(x, r)) return false;
    }
  }
  return a.GuardsIntact() && b.GuardsIntact();
}

// Random channels 0..255 and a depth anywhere in the 16-bit range.
inline Shade RandomShade(std::mt19937& rng) {
  Shade s;
  s.blue = static_cast<uint16_t>(rng() % 256);
  s.green = static_cast<uint16_t>(rng() % 256);
  s.red = static_cast<uint16_t>(rng() % 256);
  s.depth = static_cast<int16_t>(static_cast<int32_t>(rng() % 65536) - 32768);
  return s;
}

inline void RandomFarPoints(std::mt19937& rng, ScreenPoint (&p)[3], FrameSize size = FrameSize{}) {
  for (ScreenPoint& q : p) q = MakeScreenPoint(RandomCoordinate(rng, size.width), RandomCoordinate(rng, size.width));
}

// Far-off and huge triangles drawn twice, by the rasterizer into `fast` and by a row-by-row walk into
// `reference` (draw(rng, points, fast, reference)); both must match and stay inside the targets, and a fair
// share of the triangles must draw something: 60 in a frame of the default size, then a few in the largest.
template <class DrawBoth>
void ExpectHugeTrianglesMatchReference(uint32_t seed, int32_t depthClear, DrawBoth drawBoth) {
  const struct {
    FrameSize size;
    int triangles, mustDraw;
  } passes[] = {{FrameSize{}, 60, 11}, {FrameSize{7680, 4320}, 5, 2}};
  for (const auto& pass : passes) {
    SCOPED_TRACE(::testing::Message() << pass.size.width << "x" << pass.size.height);
    std::mt19937 rng(seed);
    int drawn = 0;
    for (int n = 0; n < pass.triangles; ++n) {
      ScreenPoint p[3];
      RandomFarPoints(rng, p, pass.size);
      TestTargets fast(depthClear, 0, pass.size), reference(depthClear, 0, pass.size);
      drawBoth(rng, p, fast.Target(), reference.Target());
      ASSERT_TRUE(fast.GuardsIntact()) << "triangle " << n;
      ASSERT_TRUE(fast == reference) << "triangle " << n;
      drawn += fast.AnyPixelChanged() ? 1 : 0;
    }
    EXPECT_GE(drawn, pass.mustDraw);
  }
}

inline std::vector<int> ColumnRange(int first, int lastInclusive) {
  std::vector<int> v;
  for (int x = first; x <= lastInclusive; ++x) v.push_back(x);
  return v;
}

// One row's span and the columns it must draw: the edge cases every span form shares (exclusive right end,
// equal ends, left clip, right clamp, first and last row).
struct SpanColumnCase {
  int y, xLong, xShort;
  std::vector<int> columns;
};

inline std::vector<SpanColumnCase> SpanColumnCases() {
  return {{5, 10, 13, ColumnRange(10, 12)},   {5, 13, 10, ColumnRange(10, 12)},   {5, 7, 7, {}},
          {5, 8, 8, {}},                       {5, -50, 50, ColumnRange(0, 49)},   {5, -20, 0, {}},
          {5, -20, 1, {0}},                    {5, 1190, 1300, ColumnRange(1190, 1199)},
          {5, 1199, 1200, {1199}},             {5, 1200, 1300, {}},
          {0, 10, 20, ColumnRange(10, 19)},    {674, 10, 20, ColumnRange(10, 19)}};
}

// Per-row steps of a row-by-row reference walk over 24.8 values: (whole difference x 256) / dy, truncating.
template <size_t N>
std::array<int32_t, N> TruncatedSteps(const std::array<int32_t, N>& a, const std::array<int32_t, N>& b, int16_t dy) {
  std::array<int32_t, N> s;
  for (size_t k = 0; k < N; ++k) s[k] = DivTrunc(static_cast<int16_t>((b[k] >> 8) - (a[k] >> 8)) * 256, dy);
  return s;
}

template <size_t N>
void AddSteps(std::array<int32_t, N>& a, const std::array<int32_t, N>& s) {
  for (size_t k = 0; k < N; ++k) a[k] = WrapAdd(a[k], s[k]);
}

}  // namespace kalvor::testing
