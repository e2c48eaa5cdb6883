// The viewer's info line (key I, --info): what is shown and how, in the right part of the text strip.
#pragma once

#include <string>

#include "shell/viewer_state.h"

namespace kalvor {

constexpr int InfoX = 330;  // right of the longest mode label

// Frames per second over the last whole second of presented frames; 0 until one second has passed.
class FrameRate {
 public:
  void FramePresented(double nowMs);
  // Starts counting again, as after a pause in which no frame was drawn.
  void Restart() { start_ = -1.0; }
  double PerSecond() const { return rate_; }

 private:
  double start_ = -1.0;
  int frames_ = 0;
  double rate_ = 0.0;
};

// "59.8 fps  torus.3ds  1024 vertices, 2048 faces  zoom 1.20  planar  stripes  noise bumps  trail off  15 threads",
// then
// state.notice when there is one.
std::string InfoLineText(const ViewerState& state, double framesPerSecond);

}  // namespace kalvor
