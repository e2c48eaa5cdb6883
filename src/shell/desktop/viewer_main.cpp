// The desktop viewer, one source for every program. On x86: kalvor_avx (KALVOR_SPAN_WIDTH 8), kalvor_sse2 (4)
// and kalvor (0: the eight-lane span where the processor has AVX, the four-lane one otherwise). In every other
// build (NEON on ARM64, scalar) the one viewer is kalvor, with the four-lane span.
#define SDL_MAIN_HANDLED

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "common/version.h"
#include "shell/desktop/desktop_platform.h"
#include "shell/frame_loop.h"
#include "shell/frame_size.h"
#include "shell/mode_help.h"
#include "shell/samples_folder.h"
#include "shell/thread_count.h"
#include "shell/viewer_state.h"

#include "raster/span_choice.h"

namespace kalvor {
namespace {

constexpr const char* AvxCaption = "Orvendal AVX";
constexpr const char* AvxSpan = "eight-lane (AVX)";
// The four-lane span's caption names the lane back end.
#if defined(KALVOR_SIMD_NEON)
constexpr const char* FourLaneCaption = "Orvendal NEON";
constexpr const char* FourLaneSpan = "four-lane (NEON)";
#elif defined(KALVOR_SIMD_SCALAR)
constexpr const char* FourLaneCaption = "Orvendal Scalar";
constexpr const char* FourLaneSpan = "four-lane (portable C++)";
#else
constexpr const char* FourLaneCaption = "Orvendal SSE2";
constexpr const char* FourLaneSpan = "four-lane (SSE2)";
#endif

#if KALVOR_SPAN_WIDTH == 8 && KALVOR_AVX_SPAN
constexpr const char* ProgramName = "kalvor_avx";
bool UseAvx() { return true; }
#elif KALVOR_SPAN_WIDTH == 4 && defined(KALVOR_SIMD_SSE2)
constexpr const char* ProgramName = "kalvor_sse2";
bool UseAvx() { return false; }
#elif KALVOR_SPAN_WIDTH == 0
constexpr const char* ProgramName = "kalvor";
bool UseAvx() { return WideSpanAvailable(); }
#else
#error "KALVOR_SPAN_WIDTH must be 8 (with the AVX unit), 4 (x86) or 0"
#endif

const char* Caption() { return UseAvx() ? AvxCaption : FourLaneCaption; }
// kalvor names the span it chose on this processor.
const char* SpanDescription() { return UseAvx() ? AvxSpan : FourLaneSpan; }

constexpr int ExitUsage = 2;
constexpr int ExitNoWindow = 1;

void PrintHelp() {
  std::printf(
      "Usage: %s [options] [--] [MODEL]\n"
      "Spins a model (3DS, OBJ, STL, PLY, glTF) in a resizable window (a 30-pixel strip above a 1200 x 675 frame unless --size says\n"
      "otherwise), every pixel drawn by the software renderer (%s float-depth span). Without MODEL a file\n"
      "chooser asks for one.\n"
      "\n"
      "Keys: Space next drawing mode, F2 next object, F1 image trail, F3/F4 or keypad +/- zoom,\n"
      "      Home start zoom, F5 texture mapping, F6 bump source, F7 texture, Tab new lights,\n"
      "      I info line, F12 screenshot (kalvor-DATE-TIME.png here), F11 full screen, Ctrl+O open\n"
      "      another model (or drop a model file on the window), Escape quit.\n"
      "\n"
      "  --mode N      start in mode N (0 to 13, see below), as if Space had been pressed until it was reached\n"
      "  --capacity N  vertices and faces a model keeps (8333 to 16777215; default 8333 for 3DS, the whole\n"
      "                model for the other formats)\n"
      "  --threads N   threads drawing each frame, 1 to 256 (default: every processor it may run on)\n"
      "  --size WxH    the first frame's width and height (default 1200x675; 16 to 8192 each side, at most\n"
      "                7680 x 4320 pixels); the window is that plus the strip, and the frame follows its size\n"
      "  --info        show the info line from the start\n"
      "  --help        show this help and exit\n"
      "  --version     show the version and exit\n"
      "  --            what follows is the model, even when it starts with '-'\n"
      "\n"
      "Environment: KALVOR_FPS=1 prints the frame rate and the mean milliseconds of render, copy, label,\n"
      "present and pause to stderr every two seconds.\n"
      "\n"
      "Modes:\n%s",
      ProgramName, SpanDescription(), ModeListHelp().c_str());
}

struct Arguments {
  const char* modelPath = nullptr;
  int mode = -1;
  int capacity = 0;  // the format's own
  int threads = DefaultThreadCount();
  FrameSize size;
  bool info = false;
};

int UsageError(const std::string& what) {
  std::fprintf(stderr, "%s: %s; usage: %s [options] [--] [MODEL] (try --help)\n", ProgramName, what.c_str(),
               ProgramName);
  return ExitUsage;
}

// A whole decimal number from lo to hi; false for anything else.
bool ParseNumber(const char* text, int lo, int hi, int& value) {
  if (text == nullptr || *text == '\0' || std::strspn(text, "0123456789") != std::strlen(text) ||
      std::strlen(text) > 8) {
    return false;
  }
  value = std::atoi(text);
  return value >= lo && value <= hi;
}

// The value of option `name` at argv[i], given as "--name N" or "--name=N"; advances i past it.
const char* OptionValue(int argc, char** argv, int& i, const char* name) {
  const size_t length = std::strlen(name);
  if (std::strncmp(argv[i], name, length) == 0 && argv[i][length] == '=') return argv[i] + length + 1;
  return i + 1 < argc ? argv[++i] : nullptr;
}

bool IsOption(const char* arg, const char* name) {
  const size_t length = std::strlen(name);
  return std::strncmp(arg, name, length) == 0 && (arg[length] == '\0' || arg[length] == '=');
}

// Returns -1 to go on with `args` filled, else the exit code.
int ParseArguments(int argc, char** argv, Arguments& args) {
  bool onlyModel = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (!onlyModel && std::strcmp(arg, "--") == 0) {
      onlyModel = true;
    } else if (!onlyModel && (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "--version") == 0)) {
      if (argc != 2) return UsageError(std::string(arg) + " takes no other arguments");
      if (arg[2] == 'h') {
        PrintHelp();
      } else {
        std::printf("%s %s (%s)\n", ProgramName, KalvorVersion, LaneForms().c_str());
      }
      return 0;
    } else if (!onlyModel && std::strcmp(arg, "--info") == 0) {
      args.info = true;
    } else if (!onlyModel && IsOption(arg, "--mode")) {
      const char* value = OptionValue(argc, argv, i, "--mode");
      if (!ParseNumber(value, 0, ModeCount - 1, args.mode)) {
        return UsageError(std::string("--mode takes a number from 0 to 13, not '") + (value ? value : "") + "'");
      }
    } else if (!onlyModel && IsOption(arg, "--capacity")) {
      const char* value = OptionValue(argc, argv, i, "--capacity");
      if (!ParseNumber(value, DefaultCapacity, static_cast<int>(MaxCapacity), args.capacity)) {
        return UsageError(std::string("--capacity takes a number from 8333 to 16777215, not '") + (value ? value : "") +
                          "'");
      }
    } else if (!onlyModel && IsOption(arg, "--threads")) {
      const char* value = OptionValue(argc, argv, i, "--threads");
      if (value == nullptr || !ParseThreadCount(value, args.threads)) {
        return UsageError(std::string("--threads takes a number from 1 to 256, not '") + (value ? value : "") + "'");
      }
    } else if (!onlyModel && IsOption(arg, "--size")) {
      const char* value = OptionValue(argc, argv, i, "--size");
      if (!ParseFrameSize(value, args.size)) {
        return UsageError("--size takes WIDTHxHEIGHT, " + FrameSizeLimits() + ", not '" + (value ? value : "") + "'");
      }
    } else if (!onlyModel && (arg[0] == '-' || arg[0] == '\0')) {
      return UsageError(std::string("unknown option '") + arg + "'");
    } else if (args.modelPath != nullptr) {
      return UsageError("too many arguments");
    } else {
      args.modelPath = arg;
    }
  }
  return -1;
}

}  // namespace
}  // namespace kalvor

int main(int argc, char** argv) {
  using namespace kalvor;
#if KALVOR_SPAN_WIDTH == 8
  // Before anything else: past this point the eight-lane span may run.
  if (!WideSpanAvailable()) {
    std::fprintf(stderr, "%s: this processor lacks AVX; run kalvor_sse2 instead\n", ProgramName);
    return 1;
  }
#endif
  Arguments args;
  const int parsed = ParseArguments(argc, argv, args);
  if (parsed >= 0) return parsed;

  // About 11 MB of maps and the store, and 8 bytes a pixel of the frame: on the heap, once (the buffers again
  // when the window's size changes).
  const auto state = std::make_unique<ViewerState>();
  state->capacity = static_cast<uint32_t>(args.capacity);
  state->raster.floatDepthSpan = FloatDepthFillOf(UseAvx() ? 8 : 4);
  state->renderer.SetThreads(args.threads);
  state->programName = ProgramName;
  state->info = args.info;
  state->targets.Resize(args.size);
  try {
    desktop::DesktopPlatform platform(ProgramName, Caption(), args.size);
    // Started without a model: the chooser shows the installed samples first.
    if (args.modelPath == nullptr) platform.OpenNextChooserIn(SamplesFolder());
    return RunViewer(platform, *state, args.modelPath, args.mode);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", ProgramName, error.what());
    return ExitNoWindow;
  }
}
