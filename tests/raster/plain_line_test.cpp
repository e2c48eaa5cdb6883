#include "raster/plain_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace kalvor {
namespace {

using Pixel = std::pair<int, int>;  // (x, y)

struct Row {
  int y, first, last;  // columns first..last, inclusive
};

std::set<Pixel> Expand(const std::vector<Row>& rows) {
  std::set<Pixel> pixels;
  for (const Row& row : rows) {
    for (int x = row.first; x <= row.last; ++x) pixels.insert({x, row.y});
  }
  return pixels;
}

// Draws one line into a small zeroed canvas and returns every cell it changed; any other value is a fault.
std::set<Pixel> Draw(int x0, int y0, int x1, int y1) {
  constexpr int width = 24, height = 16;
  std::vector<uint32_t> canvas(width * height, 0);
  DrawPlainLine(LineTarget{canvas.data(), width}, {{x0, y0}, {x1, y1}});
  std::set<Pixel> pixels;
  for (int i = 0; i < width * height; ++i) {
    if (canvas[i] == 0) continue;
    EXPECT_EQ(canvas[i], 0x0000FF00u) << "cell " << i;
    pixels.insert({i % width, i / width});
  }
  return pixels;
}

struct LineCase {
  const char* name;
  int x0, y0, x1, y1;
  std::vector<Row> rows;
};

std::vector<Row> OnePixelPerRow(const std::vector<int>& columns) {
  std::vector<Row> rows;
  for (int y = 0; y < static_cast<int>(columns.size()); ++y) rows.push_back({y, columns[y], columns[y]});
  return rows;
}

TEST(PlainLineTest, DrawsTheDocumentedPixels) {
  const std::vector<LineCase> cases = {
      {"horizontal, right end exclusive", 10, 5, 13, 5, {{5, 10, 12}}},
      {"horizontal given right to left", 13, 5, 10, 5, {{5, 10, 12}}},
      {"single point", 7, 7, 7, 7, {{7, 7, 7}}},
      {"horizontal of length one", 0, 0, 1, 0, {{0, 0, 0}}},
      {"vertical draws both ends", 3, 0, 3, 4, {{0, 3, 3}, {1, 3, 3}, {2, 3, 3}, {3, 3, 3}, {4, 3, 3}}},
      {"shallow to the right", 0, 0, 10, 2, {{0, 0, 2}, {1, 3, 6}, {2, 7, 9}}},
      {"shallow to the left", 10, 0, 0, 2, {{0, 7, 9}, {1, 3, 6}, {2, 0, 2}}},
      {"shallow to the left, bottom end first", 0, 2, 10, 0, {{0, 7, 9}, {1, 3, 6}, {2, 0, 2}}},
      {"steep", 0, 0, 2, 10, OnePixelPerRow({0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2})},
      {"steep, bottom end first", 2, 10, 0, 0, OnePixelPerRow({0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2})},
      {"diagonal", 0, 0, 10, 10, OnePixelPerRow({0, 1, 2, 3, 4, 5, 5, 6, 7, 8, 9})},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(Draw(c.x0, c.y0, c.x1, c.y1), Expand(c.rows)) << c.name;
  }
}

TEST(PlainLineTest, EveryRowBetweenTheEndsGetsOneRun) {
  // Steep and shallow lines in all four directions: no row may be skipped, whatever the slope.
  const int ends[][4] = {{1, 1, 22, 14}, {22, 1, 1, 14}, {5, 0, 6, 15}, {6, 15, 5, 0}, {0, 3, 23, 4}};
  for (const auto& e : ends) {
    std::set<int> rows;
    for (const Pixel& p : Draw(e[0], e[1], e[2], e[3])) rows.insert(p.second);
    std::set<int> expected;
    for (int y = std::min(e[1], e[3]); y <= std::max(e[1], e[3]); ++y) expected.insert(y);
    EXPECT_EQ(rows, expected) << e[0] << "," << e[1] << " to " << e[2] << "," << e[3];
  }
}

TEST(PlainLineTest, RunCoversLeftToRightExclusiveInEitherOrder) {
  std::vector<uint32_t> canvas(8 * 3, 0);
  const LineTarget target{canvas.data(), 8};
  DrawPlainRun(target, 6, 2, 1);
  DrawPlainRun(target, 4, 4, 2);
  std::vector<uint32_t> expected(8 * 3, 0);
  for (int x = 2; x < 6; ++x) expected[8 + x] = PlainLineColour;
  expected[16 + 4] = PlainLineColour;
  EXPECT_EQ(canvas, expected);
}

TEST(PlainLineTest, StrideOfTheTargetPlacesTheRows) {
  // With a 512-cell stride, as the line-art texture uses it, pixel (x, y) lands in cell y * 512 + x.
  std::vector<uint32_t> map(512 * 4, 0);
  DrawPlainLine(LineTarget{map.data(), 512}, {{511, 0}, {511, 3}});
  for (int i = 0; i < 512 * 4; ++i) {
    const bool drawn = i % 512 == 511;
    EXPECT_EQ(map[i], drawn ? PlainLineColour : 0u) << "cell " << i;
  }
}

// The row-by-row scheme written out with DrawPlainRun, against DrawPlainLine's own row loops, on random lines
// of every slope, among them those that move exactly one column per row or just under one.
TEST(PlainLineTest, RowLoopsDrawWhatOneRunPerRowDraws) {
  constexpr int width = 1200, height = 675;
  std::vector<uint32_t> drawn(width * height, 0), expected(width * height, 0);
  const LineTarget line{drawn.data(), width}, runs{expected.data(), width};
  std::mt19937 random(99);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  for (int i = 0; i < 4000; ++i) {
    const int x0 = uniform(0, width - 1), y0 = uniform(0, height - 1);
    int x1 = uniform(0, width - 1), y1 = uniform(0, height - 1);
    if (i % 4 == 1) {
      // |x1 - x0| = rows or rows - 1, where the runs are one column long.
      const int rows = uniform(2, 300);
      y1 = std::min(y0 + rows - 1, height - 1);
      const int dx = (y1 - y0 + 1) - uniform(0, 1);
      x1 = x0 + dx < width ? x0 + dx : x0 - dx;
    } else if (i % 4 == 2) {
      x1 = std::clamp(x0 + uniform(-8, 8), 0, width - 1);
    }
    DrawPlainLine(line, {{x0, y0}, {x1, y1}});
    if (y0 == y1) {
      DrawPlainRun(runs, x0, x1, y0);
      continue;
    }
    const bool downward = y0 < y1;
    const int xs = downward ? x0 : x1, ys = downward ? y0 : y1, xe = downward ? x1 : x0, ye = downward ? y1 : y0;
    const int slope = (xe - xs) * 65536 / (ye - ys + 1);
    int p = xs * 65536 + 0x7FFF;
    for (int y = ys; y <= ye; ++y) {
      DrawPlainRun(runs, p >> 16, (p + slope) >> 16, y);
      p += slope;
    }
  }
  EXPECT_GT(std::count(drawn.begin(), drawn.end(), PlainLineColour), 100000);
  EXPECT_TRUE(drawn == expected);
}

}  // namespace
}  // namespace kalvor
