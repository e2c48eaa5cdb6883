#include "raster/gouraud_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "raster/line_test_support.h"

namespace kalvor::testing {
namespace {

uint32_t Bgr(int red, int green, int blue) {
  return (static_cast<uint32_t>(red) << 16) | (static_cast<uint32_t>(green) << 8) | static_cast<uint32_t>(blue);
}

// 255 pixels from (0, 0) to (255, 0): red rises 0 -> 255, green falls 255 -> 0, blue holds, so pixel k has red k
// and green 255 - k (slopes of one whole unit), alpha 0, and the far end's values are never reached.
TEST(GouraudLine, RampsEveryChannelIntoItsOwnByte) {
  LineTargets targets;
  DrawGouraudLine({{255, 0, 255, 255, 0, 17}, {0, 0, 0, 0, 255, 17}}, targets.View());
  ASSERT_EQ(targets.Drawn().size(), 255u);
  for (int k = 0; k < 255; ++k) {
    SCOPED_TRACE("pixel " + std::to_string(k));
    EXPECT_EQ(targets.Pixel(k, 0), Bgr(k, 255 - k, 17));
    EXPECT_EQ(targets.Depth(k, 0), k * 256);
  }
  EXPECT_EQ(targets.Pixel(255, 0), UntouchedPixel);
}

// Colours along the line from F toward S: integer parts of channels stepped by truncated slopes.
TEST(GouraudLine, ChannelsStepFromTheFirstEnd) {
  struct Case {
    std::string name;
    GouraudLineEnd a, b;
    std::vector<uint32_t> pixels;  // in row-major order, which here is from F toward S
  };
  const Case cases[] = {
      {"steep red ramp", {0, 0, 5, 0, 0, 0}, {0, 4, 5, 200, 0, 0}, {Bgr(0, 0, 0), Bgr(50, 0, 0), Bgr(100, 0, 0),
                                                                      Bgr(150, 0, 0)}},
      {"steep blue ramp given from its far end", {1, 4, 5, 0, 0, 200}, {0, 0, 5, 0, 0, 0},
       {Bgr(0, 0, 0), Bgr(0, 0, 50), Bgr(0, 0, 100), Bgr(0, 0, 150)}},
      // 256 / 3 = 85 per pixel: the integer part stays 0.
      {"green below one unit", {0, 0, 5, 0, 0, 0}, {3, 0, 5, 0, 1, 0}, {0, 0, 0}},
      // -256 / 3 truncates to -85: from 1.0 down to 0.67 and 0.34, integer part 0 after the first pixel.
      {"falling green", {0, 0, 5, 0, 1, 0}, {3, 0, 5, 0, 0, 0}, {Bgr(0, 1, 0), 0, 0}},
      {"uniform", {0, 0, 5, 30, 60, 90}, {4, 1, 5, 30, 60, 90},
       {Bgr(30, 60, 90), Bgr(30, 60, 90), Bgr(30, 60, 90), Bgr(30, 60, 90)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineTargets targets;
    DrawGouraudLine({c.a, c.b}, targets.View());
    std::vector<uint32_t> pixels;
    for (const Cell& cell : targets.Drawn()) pixels.push_back(targets.Pixel(cell.x, cell.y));
    EXPECT_EQ(pixels, c.pixels);
  }
}

// A channel outside 0..255 (never produced by the shade map) is limited to its own byte: the alpha stays 0.
TEST(GouraudLine, StrayChannelIsLimitedToItsByte) {
  LineTargets targets;
  DrawGouraudLine({{0, 0, 5, 300, -1, 256}, {2, 0, 5, 300, -1, 256}}, targets.View());
  EXPECT_EQ(targets.Pixel(0, 0), Bgr(255, 0, 255));
  EXPECT_EQ(targets.Pixel(1, 0), Bgr(255, 0, 255));
}

}  // namespace
}  // namespace kalvor::testing
