// Stepping, rejection and depth test shared by the Gouraud and textured lines, checked through both.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "support/test_frame.h"
#include "raster/detail/span_forms.h"
#include "raster/line_test_support.h"

namespace kalvor::testing {
namespace {

// A line end as both rasterizers take it: `tone` drives every colour channel of the Gouraud line and both
// map coordinates of the textured line.
struct LinePoint {
  int16_t x, y, depth, tone;
};

struct LineKind {
  const char* name;
  void (*draw)(LinePoint a, LinePoint b, const RasterTarget& target);
  uint32_t (*pixelOfTone)(int tone);  // the pixel a line of one constant tone writes
};

const LineKind LineKinds[] = {
    {"Gouraud",
     [](LinePoint a, LinePoint b, const RasterTarget& target) {
       DrawGouraudLine({{a.x, a.y, a.depth, a.tone, a.tone, a.tone}, {b.x, b.y, b.depth, b.tone, b.tone, b.tone}},
                       target);
     },
     [](int tone) { return static_cast<uint32_t>(tone) * 0x010101u; }},
    {"Textured",
     [](LinePoint a, LinePoint b, const RasterTarget& target) {
       DrawTexturedLine({{a.x, a.y, a.depth, a.tone, a.tone}, {b.x, b.y, b.depth, b.tone, b.tone}},
                        NumberedMap().data(), target);
     },
     [](int tone) { return Texel(tone, tone); }},
};

void PrintTo(const LineKind& kind, std::ostream* os) { *os << kind.name; }

class DepthLineRules : public ::testing::TestWithParam<LineKind> {
 protected:
  // Draws a constant-tone line at depth 40.
  void Draw(LineTargets& targets, int x0, int y0, int x1, int y1) {
    GetParam().draw({int16_t(x0), int16_t(y0), 40, 9}, {int16_t(x1), int16_t(y1), 40, 9}, targets.View());
  }
};

std::vector<Cell> Row(int y, int x0, int x1) {
  std::vector<Cell> cells;
  for (int x = x0; x <= x1; ++x) cells.push_back({x, y});
  return cells;
}
std::vector<Cell> Column(int x, int y0, int y1) {
  std::vector<Cell> cells;
  for (int y = y0; y <= y1; ++y) cells.push_back({x, y});
  return cells;
}
std::vector<Cell> Join(std::vector<Cell> a, const std::vector<Cell>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

constexpr Cell NoCell{-1, -1};

struct GeometryCase {
  std::string name;
  int x0, y0, x1, y1;
  std::vector<Cell> expected;
};

TEST_P(DepthLineRules, DrawsTheFirstEndAndNeverTheSecondInEitherOrder) {
  const GeometryCase cases[] = {
      {"horizontal", 10, 5, 13, 5, Row(5, 10, 12)},
      {"vertical", 3, 0, 3, 4, Column(3, 0, 3)},
      {"diagonal", 0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}}},
      {"anti-diagonal", 3, 0, 0, 3, {{0, 3}, {1, 2}, {2, 1}}},
      {"shallow falling", 0, 0, 10, 2, Join(Row(0, 0, 5), Row(1, 6, 9))},
      {"shallow rising", 10, 0, 0, 2, Join(Join({{0, 2}}, Row(1, 1, 5)), Row(0, 6, 9))},
      {"steep right", 0, 0, 2, 10, Join(Column(0, 0, 5), Column(1, 6, 9))},
      {"steep left", 2, 0, 0, 10, Join(Join({{2, 0}}, Column(1, 1, 5)), Column(0, 6, 9))},
      {"equal ends", 7, 7, 7, 7, {}},
      {"bottom edge", 1199, 674, 1190, 674, Row(674, 1190, 1198)},
      {"right edge", 1199, 674, 1199, 0, Column(1199, 0, 673)},
  };
  for (const GeometryCase& c : cases) {
    for (bool swapped : {false, true}) {
      SCOPED_TRACE(c.name + (swapped ? " (B first)" : " (A first)"));
      LineTargets targets;
      if (swapped) {
        Draw(targets, c.x1, c.y1, c.x0, c.y0);
      } else {
        Draw(targets, c.x0, c.y0, c.x1, c.y1);
      }
      const std::vector<Cell> drawn = targets.Drawn();
      EXPECT_EQ(drawn, Sorted(c.expected));
      for (const Cell& cell : drawn) {
        EXPECT_EQ(targets.Pixel(cell.x, cell.y), GetParam().pixelOfTone(9));
        EXPECT_EQ(targets.Depth(cell.x, cell.y), 40 * 256);
      }
    }
  }
}

TEST_P(DepthLineRules, DrawsNothingWhenAnEndIsOffScreen) {
  const Cell offScreen[] = {{1200, 300}, {600, 675}, {-1, 300}, {600, -1}, {1200, 675}, {-32768, 5}, {5, 32767}};
  for (const Cell& off : offScreen) {
    for (bool offIsA : {true, false}) {
      SCOPED_TRACE("end (" + std::to_string(off.x) + ", " + std::to_string(off.y) + ") as " + (offIsA ? "A" : "B"));
      LineTargets targets;
      if (offIsA) {
        Draw(targets, off.x, off.y, 600, 300);
      } else {
        Draw(targets, 600, 300, off.x, off.y);
      }
      EXPECT_TRUE(targets.Untouched());
    }
  }
}

// A line of constant depth across a cell whose stored depth is given: only a strictly nearer pixel replaces it.
TEST_P(DepthLineRules, WritesOnlyStrictlyNearerPixels) {
  struct Case {
    int16_t lineDepth;
    int32_t stored;
    bool written;
  };
  const Case cases[] = {
      {40, 40 * 256, false}, {40, 40 * 256 + 1, true}, {40, 40 * 256 - 1, false},
      {-5, -5 * 256, false}, {-5, -5 * 256 + 1, true}, {-5, INT32_MIN, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("line depth " + std::to_string(c.lineDepth) + ", stored " + std::to_string(c.stored));
    LineTargets targets;
    targets.Depth(11, 5) = c.stored;
    GetParam().draw({10, 5, c.lineDepth, 9}, {13, 5, c.lineDepth, 9}, targets.View());
    EXPECT_EQ(targets.Depth(11, 5), c.written ? c.lineDepth * 256 : c.stored);
    EXPECT_EQ(targets.Pixel(11, 5), c.written ? GetParam().pixelOfTone(9) : UntouchedPixel);
    EXPECT_EQ(targets.Depth(12, 5), c.lineDepth * 256);  // its neighbours are drawn either way
  }
}

// Depth cells along the line from F to S: every attribute starts at F and steps by a truncated slope, pixel
// written or not.
TEST_P(DepthLineRules, StepsDepthFromTheFirstEnd) {
  struct Case {
    std::string name;
    LinePoint a, b;
    std::vector<Cell> cells;  // from F toward S
    std::vector<int32_t> depths;
    Cell blocked;             // a cell holding a nearer depth beforehand, or NoCell
  };
  const Case cases[] = {
      {"steep ramp", {5, 0, 0, 0}, {5, 4, 4, 0}, Column(5, 0, 3), {0, 256, 512, 768}, NoCell},
      {"steep ramp given from its far end", {5, 4, 4, 0}, {5, 0, 0, 0}, Column(5, 0, 3), {0, 256, 512, 768}, NoCell},
      {"slope truncates up", {0, 0, 0, 0}, {3, 0, 1, 0}, Row(0, 0, 2), {0, 85, 170}, NoCell},
      {"slope truncates toward zero", {3, 0, 0, 0}, {0, 0, 1, 0}, Row(0, 0, 2), {256, 171, 86}, NoCell},
      // 30000 - (-30000) wraps in 16 bits to -5536, so the depth falls.
      {"difference formed in 16 bits", {0, 0, -30000, 0}, {2, 0, 30000, 0}, Row(0, 0, 1),
       {-7680000, -7680000 - 708608}, NoCell},
      {"hidden pixel still steps", {0, 0, 0, 0}, {4, 0, 4, 0}, Row(0, 0, 3), {0, -1, 512, 768}, {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineTargets targets;
    if (!(c.blocked == NoCell)) targets.Depth(c.blocked.x, c.blocked.y) = -1;
    GetParam().draw(c.a, c.b, targets.View());
    std::vector<int32_t> depths;
    for (const Cell& cell : c.cells) depths.push_back(targets.Depth(cell.x, cell.y));
    EXPECT_EQ(depths, c.depths);
    EXPECT_EQ(targets.Drawn().size(), c.cells.size());
  }
}

// Two crossing lines, one flat and one steep, drawn in either order: the nearer one owns the crossing (10, 10).
TEST_P(DepthLineRules, SteepLinesTestTheirOwnDepth) {
  const LineKind& kind = GetParam();
  for (bool steepNearer : {true, false}) {
    for (bool steepFirst : {true, false}) {
      SCOPED_TRACE(std::string(steepNearer ? "steep nearer" : "flat nearer") + (steepFirst ? ", steep first" : ""));
      const int16_t steepDepth = steepNearer ? 50 : 100;
      const int16_t flatDepth = steepNearer ? 100 : 50;
      LineTargets targets;
      auto drawSteep = [&] { kind.draw({10, 0, steepDepth, 20}, {10, 20, steepDepth, 20}, targets.View()); };
      auto drawFlat = [&] { kind.draw({0, 10, flatDepth, 70}, {20, 10, flatDepth, 70}, targets.View()); };
      if (steepFirst) {
        drawSteep();
        drawFlat();
      } else {
        drawFlat();
        drawSteep();
      }
      EXPECT_EQ(targets.Pixel(10, 10), kind.pixelOfTone(steepNearer ? 20 : 70));
      EXPECT_EQ(targets.Depth(10, 10), 50 * 256);
      EXPECT_EQ(targets.Pixel(10, 9), kind.pixelOfTone(20));
      EXPECT_EQ(targets.Pixel(9, 10), kind.pixelOfTone(70));
    }
  }
}

// Random lines, many of them overlapping, drawn once as (A, B) and once as (B, A): the targets must match.
TEST_P(DepthLineRules, ResultDoesNotDependOnWhichEndIsA) {
  std::mt19937 random(20261222);
  auto uniform = [&](int lo, int hi) { return static_cast<int16_t>(std::uniform_int_distribution<int>(lo, hi)(random)); };
  LineTargets forward;
  LineTargets backward;
  for (int i = 0; i < 400; ++i) {
    // Half the lines crowd one small box so the depth test decides between them; the rest span the screen.
    const bool crowded = i % 2 == 0;
    auto point = [&] {
      const int16_t x = crowded ? uniform(580, 620) : uniform(0, FrameWidth - 1);
      const int16_t y = crowded ? uniform(300, 340) : uniform(0, FrameHeight - 1);
      return LinePoint{x, y, uniform(-3000, 3000), uniform(0, 255)};
    };
    const LinePoint a = point();
    const LinePoint b = point();
    GetParam().draw(a, b, forward.View());
    GetParam().draw(b, a, backward.View());
  }
  EXPECT_GT(forward.Drawn().size(), 10000u);
  EXPECT_TRUE(forward.frame == backward.frame);
  EXPECT_TRUE(forward.depth == backward.depth);
}

// The grouped form (four depth tests at a time) against the one-pixel form, on random lines over a shared
// depth buffer: shallow, steep and diagonal lines of every length, crowded so that most pixels fail the test and
// equal depths meet, with stray channels and map coordinates up to 512.
struct AnyLineEnd {
  int16_t x, y, depth, c0, c1, c2;
};
struct LineForms {
  const char* name;
  void (*draw)(const AnyLineEnd& a, const AnyLineEnd& b, const RasterTarget& target, bool grouped);
};
const LineForms BothForms[] = {
    {"Gouraud",
     [](const AnyLineEnd& a, const AnyLineEnd& b, const RasterTarget& target, bool grouped) {
       const GouraudLineEnd ga{a.x, a.y, a.depth, a.c0, a.c1, a.c2}, gb{b.x, b.y, b.depth, b.c0, b.c1, b.c2};
       (grouped ? DrawGouraudLine : DrawGouraudLineScalar)({ga, gb}, target);
     }},
    {"Textured",
     [](const AnyLineEnd& a, const AnyLineEnd& b, const RasterTarget& target, bool grouped) {
       const TexturedLineEnd ta{a.x, a.y, a.depth, a.c0, a.c1}, tb{b.x, b.y, b.depth, b.c0, b.c1};
       (grouped ? DrawTexturedLine : DrawTexturedLineScalar)({ta, tb}, NumberedMap().data(), target);
     }},
};

TEST(DepthLineForms, GroupedFormDrawsThePixelFormsBytes) {
  for (const LineForms& forms : BothForms) {
    SCOPED_TRACE(forms.name);
    std::mt19937 random(7331);
    auto uniform = [&](int lo, int hi) {
      return static_cast<int16_t>(std::uniform_int_distribution<int>(lo, hi)(random));
    };
    LineTargets grouped;
    LineTargets single;
    for (int i = 0; i < 3000; ++i) {
      const int spread = i % 3 == 0 ? 300 : i % 3 == 1 ? 40 : 9;
      auto end = [&](int16_t x, int16_t y) {
        return AnyLineEnd{x, y, uniform(-spread, spread), uniform(-20, 512), uniform(-20, 512), uniform(-20, 300)};
      };
      const int16_t x0 = uniform(spread, FrameWidth - 1 - spread), y0 = uniform(spread / 2, FrameHeight - 1 - spread / 2);
      const AnyLineEnd a = end(x0, y0);
      // Every fourth line is exactly diagonal, so that its row changes inside every group.
      const int16_t dx = uniform(-spread, spread);
      const int16_t dy = i % 4 == 0 ? dx / 2 : uniform(-spread / 2, spread / 2);
      const AnyLineEnd b = end(static_cast<int16_t>(x0 + (i % 4 == 0 ? dx / 2 : dx)), static_cast<int16_t>(y0 + dy));
      forms.draw(a, b, grouped.View(), true);
      forms.draw(a, b, single.View(), false);
    }
    EXPECT_GT(grouped.Drawn().size(), 100000u);
    EXPECT_TRUE(grouped.frame == single.frame);
    EXPECT_TRUE(grouped.depth == single.depth);
  }
}

INSTANTIATE_TEST_SUITE_P(BothLines, DepthLineRules, ::testing::ValuesIn(LineKinds),
                         [](const ::testing::TestParamInfo<LineKind>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kalvor::testing
