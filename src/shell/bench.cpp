#include "shell/bench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>

#include "shell/mode_help.h"
#include "shell/session.h"
#include "shell/startup.h"

namespace kalvor {

namespace {

void RenderFrames(ViewerState& state, uint32_t frames) {
  for (uint32_t i = 0; i < frames; ++i) RenderNextFrame(state);
}

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Median of five timed runs of `work`, each divided by `perRun`.
template <typename Work>
double MedianMs(Work work, uint32_t perRun) {
  double runs[5];
  for (double& ms : runs) {
    const auto start = std::chrono::steady_clock::now();
    work();
    ms = Milliseconds(std::chrono::steady_clock::now() - start) / perRun;
  }
  std::sort(std::begin(runs), std::end(runs));
  return runs[2];
}

}  // namespace

void RunBench(const BenchSettings& settings, ViewerState& state) {
  const std::string model = ShownObjectName(state);
  const FrameSize size = state.targets.Size();
  std::printf("# mode ms/frame frames/s label; threads %d; span %d; size %dx%d; model %s; vertices %d; faces %d\n",
              state.renderer.Threads(), settings.span, size.width, size.height, model.c_str(),
              UsableVertexCount(state.mesh), std::min<int>(state.mesh.FaceCount, state.mesh.Capacity()));
  for (RenderMode mode : settings.modes) {
    state.view.mode = mode;
    state.frameCounter = 0;
    RenderFrames(state, 256);  // one warm-up turn
    const double ms = MedianMs([&] { RenderFrames(state, settings.frames); }, settings.frames);
    std::printf("%d %.3f %.1f \"%s\"\n", ModeIndex(mode), ms, ms > 0 ? 1000.0 / ms : 0.0, TrimmedModeLabel(mode).c_str());
  }
  const double floorMs = MedianMs(
      [&] {
        for (uint32_t i = 0; i < settings.frames; ++i) state.renderer.ClearTargets(state.targets, RenderMode::Points);
      },
      settings.frames);
  std::printf("floor %.3f\n", floorMs);
  // Start-up on a scratch state, so the measured one keeps its keys' effects.
  auto scratch = std::make_unique<ViewerState>();
  scratch->mesh = Mesh(state.mesh.Capacity());
  scratch->targets.Resize(size);
  scratch->image = state.image;
  const double startupMs = MedianMs(
      [&] {
        scratch->random = 0;
        scratch->lights = InitialLights;
        RunStartupSequence(*scratch);
      },
      1);
  std::printf("startup %.3f\n", startupMs);
}

}  // namespace kalvor
