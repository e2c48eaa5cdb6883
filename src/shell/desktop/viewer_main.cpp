// The desktop viewer: kalvor_avx (KALVOR_SPAN_WIDTH 8) or kalvor_sse2 (4), one source for both.
#define SDL_MAIN_HANDLED

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include "common/version.h"
#include "shell/desktop/desktop_platform.h"
#include "shell/frame_loop.h"
#include "shell/thread_count.h"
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
      "Usage: %s [--threads N] [MODEL.3ds]\n"
      "Spins a 3DS model in a 1200 x 705 window, every pixel drawn by the software renderer\n"
      "(%s float-depth span). Without MODEL a file chooser asks for one.\n"
      "\n"
      "Keys: Space next drawing mode, F2 next object, F1 image trail, F3/F4 or keypad +/- zoom,\n"
      "      F5 texture mapping, F6 bump source, F7 texture, Tab new lights, Escape quit.\n"
      "\n"
      "  --threads N  threads drawing each frame, 1 to 256 (default: every processor it may run on)\n"
      "  --help       show this help and exit\n"
      "  --version    show the version and exit\n"
      "\n"
      "Environment: KALVOR_FPS=1 prints the frame rate and the mean milliseconds of render, copy, label,\n"
      "present and pause to stderr every two seconds.\n",
      ProgramName, SpanDescription);
}

// --threads N or --threads=N, taken out of the arguments wherever it stands. Returns -1 to go on, else the
// exit code of a usage error.
int TakeThreadsOption(int& argc, char** argv, int& threads) {
  for (int i = 1; i < argc; ++i) {
    const char* value = nullptr;
    int used = 1;
    if (std::strcmp(argv[i], "--threads") == 0) {
      value = i + 1 < argc ? argv[i + 1] : "";
      used = i + 1 < argc ? 2 : 1;
    } else if (std::strncmp(argv[i], "--threads=", 10) == 0) {
      value = argv[i] + 10;
    } else {
      continue;
    }
    if (!ParseThreadCount(value, threads)) {
      std::fprintf(stderr, "%s: --threads takes a number from 1 to 256, not '%s' (try --help)\n", ProgramName, value);
      return ExitUsage;
    }
    for (int k = i; k + used < argc; ++k) argv[k] = argv[k + used];
    argc -= used;
    --i;
  }
  return -1;
}

// Returns -1 to go on with `modelPath` set (or left null) and `threads`, else the exit code.
int ParseArguments(int argc, char** argv, const char*& modelPath, int& threads) {
  const int threadsOption = TakeThreadsOption(argc, argv, threads);
  if (threadsOption >= 0) return threadsOption;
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
  int threads = DefaultThreadCount();
  const int parsed = ParseArguments(argc, argv, modelPath, threads);
  if (parsed >= 0) return parsed;

  // About 17 MB of maps and buffers: on the heap, once, for the whole run.
  const auto state = std::make_unique<ViewerState>();
  state->raster.floatDepthSpan = FloatDepthSpan;
  state->renderer.SetThreads(threads);
  try {
    desktop::DesktopPlatform platform(ProgramName, Caption);
    return RunViewer(platform, *state, modelPath);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", ProgramName, error.what());
    return ExitNoWindow;
  }
}
