#include "shell/bench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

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

// The median of timed runs of `work`, each divided by `perRun`: at least `minRuns`, then more while they take
// less than `budget` in all, up to `maxRuns`; always an odd count.
template <typename Work>
double MedianMs(Work work, uint32_t perRun, size_t minRuns = 5, std::chrono::milliseconds budget = {},
                size_t maxRuns = 5) {
  std::vector<double> runs;
  const auto begin = std::chrono::steady_clock::now();
  while (runs.size() < minRuns || runs.size() % 2 == 0 ||
         (runs.size() < maxRuns && std::chrono::steady_clock::now() - begin < budget)) {
    const auto start = std::chrono::steady_clock::now();
    work();
    runs.push_back(Milliseconds(std::chrono::steady_clock::now() - start) / perRun);
  }
  std::sort(runs.begin(), runs.end());
  return runs[runs.size() / 2];
}

}  // namespace

void RunBench(const BenchSettings& settings, ViewerState& state) {
  const std::string model = ShownObjectName(state);
  const FrameSize size = state.targets.Size();
  std::printf("# mode ms/frame frames/s label; threads %d; span %d; size %dx%d; model %s; vertices %d; faces %d\n",
              state.renderer.Threads(), settings.span, size.width, size.height, model.c_str(),
              UsableVertexCount(state.mesh), UsableFaceCount(state.mesh));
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
  // Start-up on a scratch state, so the measured one keeps its keys' effects; on as many threads (which bake the
  // maps), started once beforehand as the programs start theirs.
  auto scratch = std::make_unique<ViewerState>();
  scratch->capacity = state.capacity;
  scratch->targets.Resize(size);
#ifndef __EMSCRIPTEN__
  // Not in the WebAssembly module: its start-up bakes in turn on the calling thread, and the threaded module has
  // only the workers it started for its own renderer; a thread beyond them could not start while this one is busy,
  // and the scratch state's end would wait for it for ever.
  scratch->renderer.SetThreads(state.renderer.Threads());
#endif
  // A large model's start-up is long enough to time five times; a small one's is a few milliseconds, as
  // noisy as any: it runs as often as fits in half a second, up to StartupRunsAtMost times.
  const double startupMs = MedianMs(
      [&] {
        LoadModel(*scratch, state.modelPath.c_str());
        scratch->random = 0;
        scratch->lights = InitialLights;
        RunStartupSequence(*scratch);
      },
      1, 5, std::chrono::milliseconds(500), StartupRunsAtMost);
  std::printf("startup %.3f\n", startupMs);
}

}  // namespace kalvor
