// The desktop viewer: kalvor_avx (KALVOR_SPAN_WIDTH 8) or kalvor_sse2 (4), one source for both.
#define SDL_MAIN_HANDLED

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include "common/version.h"
#include "shell/desktop/desktop_platform.h"
#include "shell/frame_loop.h"
#include "shell/viewer_state.h"

#if KALVOR_SPAN_WIDTH == 8
#include "raster/avx/float_depth_span_avx.h"
#endif

namespace kalvor {
namespace {

#if KALVOR_SPAN_WIDTH == 8
constexpr const char* ProgramName = "kalvor_avx";
constexpr const char* Caption = "Orvendal AVX";
constexpr const char* SpanDescription = "eight-lane (AVX)";
const FloatDepthFillFn FloatDepthSpan = avx::FillFloatDepthSpan8;
#elif KALVOR_SPAN_WIDTH == 4
constexpr const char* ProgramName = "kalvor_sse2";
constexpr const char* Caption = "Orvendal SSE2";
constexpr const char* SpanDescription = "four-lane (SSE2)";
const FloatDepthFillFn FloatDepthSpan = FillFloatDepthSpan4;
#else
#error "KALVOR_SPAN_WIDTH must be 8 or 4"
#endif

constexpr int ExitUsage = 2;
constexpr int ExitNoWindow = 1;

void PrintHelp() {
  std::printf(
      "Usage: %s [MODEL.3ds]\n"
      "Spins a 3DS model in a 1200 x 705 window, every pixel drawn by the software renderer\n"
      "(%s float-depth span). Without MODEL a file chooser asks for one.\n"
      "\n"
      "Keys: Space next drawing mode, F2 next object, F1 image trail, F3/F4 or keypad +/- zoom,\n"
      "      F5 texture mapping, F6 bump source, F7 texture, Tab new lights, Escape quit.\n"
      "\n"
      "  --help     show this help and exit\n"
      "  --version  show the version and exit\n"
      "\n"
      "Environment: KALVOR_FPS=1 prints the frame rate and the mean milliseconds of render, copy, label,\n"
      "present and pause to stderr every two seconds.\n",
      ProgramName, SpanDescription);
}

// Returns -1 to go on with `modelPath` set (or left null), else the exit code.
int ParseArguments(int argc, char** argv, const char*& modelPath) {
  if (argc > 2) {
    std::fprintf(stderr, "%s: too many arguments; usage: %s [MODEL.3ds] (try --help)\n", ProgramName, ProgramName);
    return ExitUsage;
  }
  if (argc < 2) return -1;
  const char* arg = argv[1];
  if (std::strcmp(arg, "--help") == 0) {
    PrintHelp();
    return 0;
  }
  if (std::strcmp(arg, "--version") == 0) {
    std::printf("%s %s\n", ProgramName, KalvorVersion);
    return 0;
  }
  if (arg[0] == '-' || arg[0] == '\0') {
    std::fprintf(stderr, "%s: unknown option '%s'; usage: %s [MODEL.3ds] (try --help)\n", ProgramName, arg,
                 ProgramName);
    return ExitUsage;
  }
  modelPath = arg;
  return -1;
}

}  // namespace
}  // namespace kalvor

int main(int argc, char** argv) {
  using namespace kalvor;
#if KALVOR_SPAN_WIDTH == 8
  // Before anything else: past this point the eight-lane span may run.
  if (!__builtin_cpu_supports("avx") || !__builtin_cpu_supports("sse4.1")) {
    std::fprintf(stderr, "%s: this processor lacks AVX; run kalvor_sse2 instead\n", ProgramName);
    return 1;
  }
#endif
  const char* modelPath = nullptr;
  const int parsed = ParseArguments(argc, argv, modelPath);
  if (parsed >= 0) return parsed;

  // About 17 MB of maps and buffers: on the heap, once, for the whole run.
  const auto state = std::make_unique<ViewerState>();
  state->raster.floatDepthSpan = FloatDepthSpan;
  try {
    desktop::DesktopPlatform platform(ProgramName, Caption);
    return RunViewer(platform, *state, modelPath);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", ProgramName, error.what());
    return ExitNoWindow;
  }
}
