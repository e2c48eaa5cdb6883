// The viewer's frame-cost report: per-phase means over the frames of one two-second interval.
#include "shell/desktop/frame_cost_meter.h"

#include <gtest/gtest.h>

namespace kalvor::desktop {
namespace {

void AddFrame(FrameCostMeter& meter, double render, double copy, double label, double present, double pause) {
  if (render >= 0) meter.Add(FramePhase::Render, render);
  meter.Add(FramePhase::Copy, copy);
  meter.Add(FramePhase::Label, label);
  meter.Add(FramePhase::Present, present);
  meter.Add(FramePhase::Pause, pause);
}

TEST(FrameCostMeter, ReportsTheMeansOfEachIntervalAndStartsTheNextAfresh) {
  FrameCostMeter meter("kalvor_sse2", 100.0);
  AddFrame(meter, 1.0, 0.25, 0.0, 1.0, 2.0);
  EXPECT_EQ(meter.FramePresented(1100.0), "");
  AddFrame(meter, 3.0, 0.75, 0.5, 3.0, 2.5);
  EXPECT_EQ(meter.FramePresented(2099.0), "");
  AddFrame(meter, 2.0, 0.5, 0.25, 2.0, 2.0);
  EXPECT_EQ(meter.FramePresented(2100.0),
            "kalvor_sse2: 1.5 frames/s; ms per frame: render 2.00, copy 0.50, label 0.25, present 2.00, pause 2.17");

  // Passes that took a message give no render time; the earlier interval's sums are gone.
  AddFrame(meter, -1, 0.125, 0.0, 0.5, 2.0);
  EXPECT_EQ(meter.FramePresented(3100.0), "");
  AddFrame(meter, -1, 0.375, 0.0, 0.5, 2.0);
  EXPECT_EQ(meter.FramePresented(6100.0),
            "kalvor_sse2: 0.5 frames/s; ms per frame: render -, copy 0.25, label 0.00, present 0.50, pause 2.00");
}

}  // namespace
}  // namespace kalvor::desktop
