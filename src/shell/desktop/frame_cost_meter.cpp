/*
 * Gathers phase times until a presented frame finds the interval over, then turns them into one
 * report line and clears the sums and the frame count, so each line covers only its own interval.
 */
#include "shell/desktop/frame_cost_meter.h"

#include <cstdio>

namespace kalvor::desktop {
namespace {

// Indexed by the FramePhase value, so the order must match the enum.
constexpr const char* PhaseNames[FramePhaseCount] = {"render", "copy", "label", "present", "pause"};

}  // namespace

void FrameCostMeter::Add(FramePhase phase, double milliseconds) {
  Sum& sum = sums_[static_cast<size_t>(phase)];
  sum.milliseconds += milliseconds;
  ++sum.samples;
}

std::string FrameCostMeter::FramePresented(double nowMs) {
  ++frames_;
  const double elapsed = nowMs - intervalStart_;
  if (elapsed < ReportIntervalMs) return {};
  char text[64];
  std::snprintf(text, sizeof text, ": %.1f frames/s; ms per frame:", frames_ * 1000.0 / elapsed);
  std::string report = programName_ + std::string(text);
  for (int phase = 0; phase < FramePhaseCount; ++phase) {
    const Sum& sum = sums_[phase];
    const char* separator = phase == 0 ? "" : ",";
    if (sum.samples == 0) {
      std::snprintf(text, sizeof text, "%s %s -", separator, PhaseNames[phase]);  // no pass measured it
    } else {
      // The mean is over the phase's own samples, not over frames_: 30 ms in 10 samples prints
      // 3.00 whatever the frame count.
      std::snprintf(text, sizeof text, "%s %s %.2f", separator, PhaseNames[phase], sum.milliseconds / sum.samples);
    }
    report += text;
  }
  intervalStart_ = nowMs;
  frames_ = 0;
  sums_ = {};
  return report;
}

}  // namespace kalvor::desktop
