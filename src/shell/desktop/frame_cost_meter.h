// What one pass of the frame loop costs on the desktop, phase by phase: the mean milliseconds of each phase
// and the frame rate, as one line every two seconds (KALVOR_FPS). Times are steady-clock milliseconds.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kalvor::desktop {

// Render: from the look at an empty queue to the frame's copy (a pass that took a message is left out, its
// interval holds the key command too). Copy, Label, Present, Pause: the platform calls of the same names.
enum class FramePhase : uint8_t { Render, Copy, Label, Present, Pause };
constexpr int FramePhaseCount = 5;

class FrameCostMeter {
 public:
  static constexpr double ReportIntervalMs = 2000.0;

  // Each report starts with "PROGRAM: ", as every message of the program does.
  FrameCostMeter(const char* programName, double nowMs) : programName_(programName), intervalStart_(nowMs) {}

  void Add(FramePhase phase, double milliseconds);
  // Counts a presented frame. Once the interval is over, returns its report and starts the next; else "".
  std::string FramePresented(double nowMs);

 private:
  struct Sum {
    double milliseconds = 0;
    uint32_t samples = 0;
  };
  const char* programName_;
  double intervalStart_;
  uint32_t frames_ = 0;
  std::array<Sum, FramePhaseCount> sums_{};
};

}  // namespace kalvor::desktop
