// The label in the text strip, drawn with the display's fonts: needs an X display (skipped without one; CTest
// runs it on its own Xvfb).
#include "shell/desktop/label_painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "pipeline/view_state.h"
#include "shell/desktop/gtk_dialogs.h"
#include "shell/platform.h"

namespace kalvor::desktop {
namespace {

constexpr int RepeatedFrames = 40;
constexpr uint32_t Black = 0;

class LabelPainterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    static GtkSession gtk("kalvor_label_test");
  }

  std::vector<uint32_t> NewStrip(uint32_t colour) const {
    return std::vector<uint32_t>(static_cast<size_t>(ClientWidth) * StripHeight, colour);
  }
};

const char* ModeName(int mode) { return ModeNames + mode * ModeNameLength; }

// "same" or the first pixel that differs (a whole strip in the failure message would be unreadable).
std::string Difference(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want) {
  const auto at = std::mismatch(got.begin(), got.end(), want.begin());
  if (at.first == got.end()) return "same";
  const auto index = at.first - got.begin();
  return "differs at x " + std::to_string(index % ClientWidth) + ", y " + std::to_string(index / ClientWidth);
}

// The frame loop draws the label every frame; the painter skips the repetitions that change nothing. Against
// a painter told before every frame that its strip was written (so it draws each time), frame by frame, for
// every mode name on the grey strip of the start and the black one of a mode change.
TEST_F(LabelPainterTest, SkippedRepetitionsLeaveTheBytesOfDrawingEveryFrame) {
  for (const uint32_t background : {StripStartColour, Black}) {
    std::vector<uint32_t> skipping = NewStrip(background);
    std::vector<uint32_t> drawing = NewStrip(background);
    LabelPainter skipper(skipping.data(), ClientWidth, StripHeight);
    LabelPainter drawer(drawing.data(), ClientWidth, StripHeight);
    for (int mode = 0; mode < ModeCount; ++mode) {
      std::fill(skipping.begin(), skipping.end(), background);
      std::fill(drawing.begin(), drawing.end(), background);
      skipper.StripWritten();
      for (int frame = 0; frame < RepeatedFrames; ++frame) {
        drawer.StripWritten();
        skipper.Draw(LabelX, LabelY, ModeName(mode), ModeNameLength);
        drawer.Draw(LabelX, LabelY, ModeName(mode), ModeNameLength);
        ASSERT_EQ(Difference(skipping, drawing), "same") << "mode " << mode << ", frame " << frame
                                                         << ", background " << background;
      }
    }
  }
}

// A settled label is left alone, so a pixel written behind the painter's back stays until it is told.
TEST_F(LabelPainterTest, SettledLabelIsNotRedrawnUntilTheStripIsWritten) {
  std::vector<uint32_t> strip = NewStrip(StripStartColour);
  LabelPainter painter(strip.data(), ClientWidth, StripHeight);
  for (int frame = 0; frame < RepeatedFrames; ++frame) painter.Draw(LabelX, LabelY, ModeName(0), ModeNameLength);
  const std::vector<uint32_t> settled = strip;
  uint32_t& insideBox = strip[static_cast<size_t>(LabelY + 2) * ClientWidth + LabelX + 2];
  insideBox = 0x00123456;
  painter.Draw(LabelX, LabelY, ModeName(0), ModeNameLength);
  EXPECT_EQ(insideBox, 0x00123456u);
  painter.StripWritten();
  painter.Draw(LabelX, LabelY, ModeName(0), ModeNameLength);
  EXPECT_EQ(Difference(strip, settled), "same");
  // Another name is drawn at once.
  painter.Draw(LabelX, LabelY, ModeName(1), ModeNameLength);
  EXPECT_NE(Difference(strip, settled), "same");
}

}  // namespace
}  // namespace kalvor::desktop
