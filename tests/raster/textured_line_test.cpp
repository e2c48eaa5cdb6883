/*
 * Checks that a textured line copies, for each drawn pixel, the map texel its stepped u and v
 * point at, and that a hidden pixel stays as it was. The lines are drawn into fresh targets from a
 * map whose texels all differ, so a pixel's value tells which texel it came from.
 */
#include "raster/textured_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "raster/line_test_support.h"

namespace kalvor::testing {
namespace {

struct MapCell {
  int row, column;
};

// Both ends are included, and the walk runs downward when last is below first: MapRow(7, 511, 503)
// gives nine cells.
std::vector<MapCell> MapRow(int row, int first, int last) {
  std::vector<MapCell> cells;
  for (int c = first; first <= last ? c <= last : c >= last; c += first <= last ? 1 : -1) cells.push_back({row, c});
  return cells;
}
std::vector<MapCell> MapColumn(int column, int first, int last) {
  std::vector<MapCell> cells;
  for (int r = first; first <= last ? r <= last : r >= last; r += first <= last ? 1 : -1) cells.push_back({r, column});
  return cells;
}
std::vector<MapCell> Join(std::vector<MapCell> a, const std::vector<MapCell>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Texels along the line, from F toward S (row-major screen order is that order for every case here).
TEST(TexturedLine, CopiesTheTexelOfTheIntegerCoordinates) {
  struct Case {
    std::string name;
    TexturedLineEnd a, b;
    std::vector<MapCell> texels;
  };
  // An end is x, y, depth, u, v. The right or bottom end is not drawn, so u from 0 to 10 gives
  // columns 0 to 9. A u of 512 is not clamped: 7 x 512 + 512 is row 8, column 0.
  const Case cases[] = {
      {"u rises", {100, 50, 5, 0, 7}, {110, 50, 5, 10, 7}, MapRow(7, 0, 9)},
      {"u = 512 wraps to the next row", {100, 50, 5, 512, 7}, {110, 50, 5, 502, 7},
       Join({{8, 0}}, MapRow(7, 511, 503))},
      {"v = 512 wraps to row 0", {40, 110, 5, 3, 502}, {40, 100, 5, 3, 512}, Join({{0, 3}}, MapColumn(3, 511, 503))},
      {"v steps along a flat line", {24, 30, 5, 5, 14}, {20, 30, 5, 5, 10}, MapColumn(5, 10, 13)},
      {"u steps along a steep line", {60, 0, 5, 0, 0}, {60, 4, 5, 8, 0}, {{0, 0}, {0, 2}, {0, 4}, {0, 6}}},
      {"one coordinate, one texel", {0, 0, 5, 300, 400}, {5, 9, 5, 300, 400},
       std::vector<MapCell>(9, MapCell{400, 300})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineTargets targets;
    DrawTexturedLine({c.a, c.b}, NumberedMap().data(), targets.View());
    std::vector<uint32_t> expected;
    for (const MapCell& t : c.texels) expected.push_back(Texel(t.row, t.column));
    std::vector<uint32_t> pixels;
    for (const Cell& cell : targets.Drawn()) pixels.push_back(targets.Pixel(cell.x, cell.y));
    EXPECT_EQ(pixels, expected);  // whole texels, alpha byte included
  }
}

// Only pixels that pass the depth test fetch a texel; the rest of the line keeps stepping u.
TEST(TexturedLine, HiddenPixelsKeepTheirPixelAndTheLineKeepsStepping) {
  LineTargets targets;
  // Depth 0 is nearer than the line, so column 102 is hidden; column 103 must still show texel 3,
  // not 2.
  targets.Depth(102, 50) = 0;
  DrawTexturedLine({{100, 50, 5, 0, 7}, {105, 50, 5, 5, 7}}, NumberedMap().data(), targets.View());
  const uint32_t expected[] = {Texel(7, 0), Texel(7, 1), UntouchedPixel, Texel(7, 3), Texel(7, 4)};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(targets.Pixel(100 + k, 50), expected[k]) << "pixel " << k;
}

}  // namespace
}  // namespace kalvor::testing
