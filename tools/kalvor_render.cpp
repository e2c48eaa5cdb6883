// Headless renderer: loads a model as the viewer does, runs key commands, renders frames and writes the
// frame, depth, maps and mesh as files. Other tools compare its outputs byte for byte. It runs the viewer's
// own path (LoadModel, the start-up, the window procedure, RenderNextFrame) on the headless platform.
//
// Exit codes: 0 success, 1 unusable model or failed write, 2 usage error.
#include <cstdio>
#include <memory>
#include <string>

#include "raster/span_choice.h"
#include "render/render_options.h"
#include "render/render_outputs.h"
#include "render/turntable.h"
#include "shell/bench.h"
#include "shell/frame_loop.h"
#include "shell/headless_platform.h"
#include "shell/load_warning.h"
#include "shell/session.h"
#include "shell/startup.h"
#include "shell/thread_count.h"

namespace kalvor::render {
namespace {

int Run(int argc, char** argv) {
  Options options;
  try {
    if (!ParseOptions(argc, argv, options)) return std::fflush(stdout) == 0 ? 0 : ExitWrite;
  } catch (const UsageError& e) {
    std::fputs(UsageLine(Program, e).c_str(), stderr);
    return ExitUsage;
  }
  if (options.span == 8 && !WideSpanAvailable()) {
    Complain("--span 8 needs a processor with AVX; %s (use --span 4)",
             std::string(KalvorSimdBackEnd) == "sse2" ? "this one has none" : "this build has four lanes only");
    return ExitUsage;
  }
  if (options.mapLanes == 8 && !WideMapSpansAvailable()) {
    Complain("--map-lanes 8 needs a processor with AVX2; %s (use --map-lanes 4)",
             std::string(KalvorSimdBackEnd) == "sse2" ? "this one has none" : "this build has four lanes only");
    return ExitUsage;
  }
  options.span = options.span != 0 ? options.span : DefaultSpanLanes();
  options.mapLanes = options.mapLanes != 0 ? options.mapLanes : DefaultMapLanes();
  options.threads = options.threads != 0 ? options.threads : DefaultThreadCount();

  auto state = std::make_unique<ViewerState>();
  state->capacity = static_cast<uint32_t>(options.capacity);
  std::string cause;
  if (LoadModel(*state, options.model.c_str(), &cause) != ModelFileStatus::Loaded) {
    Complain("'%s': %s", options.model.c_str(), cause.c_str());
    return ExitModel;
  }
  state->raster.floatDepthSpan = FloatDepthFillOf(options.span);
  MappedTrianglesOf(options.mapLanes).GiveTo(state->raster);
  state->fixedSeed = options.fixedSeed;
  state->seed = options.seed;
  state->renderer.SetThreads(options.threads);
  state->targets.Resize(options.size);

  RunStartupSequence(*state);
  const std::string warning = LoadWarning(options.model, state->meshReport, state->mesh);
  if (!warning.empty()) Complain("warning: %s", warning.c_str());
  HeadlessPlatform platform;
  if (options.mode >= 0) PressSpaceUntil(platform, *state, ModeAt(options.mode));
  for (uint32_t key : options.keys) ViewerWindowProc(platform, *state, Message{MessageKind::KeyDown, key});

  if (options.bench) {
    RunBench(BenchSettings{options.benchModes, options.benchFrames, options.span}, *state);
    return std::fflush(stdout) == 0 ? 0 : ExitWrite;
  }
  if (options.Turntable()) return WriteTurntable(options, *state) ? 0 : ExitWrite;
  for (uint32_t i = 0; i < options.frames; ++i) RenderNextFrame(*state);
  return WriteOutputs(options, *state) ? 0 : ExitWrite;
}

}  // namespace
}  // namespace kalvor::render

int main(int argc, char** argv) { return kalvor::render::Run(argc, argv); }
