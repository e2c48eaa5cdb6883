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

#include "shell/command_line.h"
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

const ProgramSpec Program{ProgramName, ForViewer, 1};

std::string HelpText() {
  return std::string("Usage: ") + ProgramName + " [options] [--] [MODEL]\n" +
         "Spins a model (3DS, OBJ, STL, PLY or glTF) in a resizable window (a 30-pixel strip above a\n"
         "1200 x 675 frame unless --size says otherwise), every pixel drawn by the software renderer\n"
         "(" + SpanDescription() + " float-depth span). Without MODEL a file chooser asks for one.\n"
         "\n" +
         OptionsHelp(Program) +
         "  --                  what follows is the model, even when it starts with '-'\n"
         "\n"
         "Keys: Space next drawing mode, F2 next object, F1 image trail, F3/F4 or keypad +/- zoom,\n"
         "      Home start zoom, F5 texture mapping, F6 bump source, F7 texture, Tab new lights,\n"
         "      I info line, F12 screenshot (kalvor-DATE-TIME.png here, -N added rather than overwrite;\n"
         "      the frame without the strip), F11 full screen, Ctrl+O open another model (or drop a model\n"
         "      file on the window), Escape quit.\n"
         "\n"
         "Environment: KALVOR_FPS=1 prints the frame rate and the mean milliseconds of render, copy, label,\n"
         "present and pause to stderr every two seconds.\n"
         "\n"
         "Modes:\n" +
         ModeListHelp();
}

struct Arguments {
  std::string modelPath;  // empty: the file chooser asks
  int mode = -1;
  int capacity = 0;  // the format's own
  int threads = DefaultThreadCount();
  FrameSize size;
  bool info = false;
};

// Returns -1 to go on with `args` filled, else the exit code.
int ParseArguments(int argc, char** argv, Arguments& args) {
  try {
    const CommandLine line = ParseCommandLine(Program, argc, argv);
    if (AnswerHelpOrVersion(Program, line, HelpText(), LaneForms())) return 0;
    for (const GivenOption& given : line.options) {
      switch (given.spec->id) {
        case OptionId::Mode: args.mode = static_cast<int>(given.number); break;
        case OptionId::Capacity: args.capacity = static_cast<int>(given.number); break;
        case OptionId::Threads: args.threads = static_cast<int>(given.number); break;
        case OptionId::Size: args.size = given.size; break;
        case OptionId::Info: args.info = true; break;
        default: break;  // not the viewer's: the table gives it none
      }
    }
    if (!line.operands.empty()) args.modelPath = line.operands.front();
  } catch (const UsageError& error) {
    std::fputs(UsageLine(Program, error).c_str(), stderr);
    return ExitUsage;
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
  // The eight-lane mapped triangles of modes 4, 6, 7 and 8 wherever the program links them and the processor
  // has AVX2 (they draw the bytes of the four-lane ones); the SSE2 program links neither.
  MappedTrianglesOf(DefaultMapLanes()).GiveTo(state->raster);
  state->renderer.SetThreads(args.threads);
  state->programName = ProgramName;
  state->info = args.info;
  state->targets.Resize(args.size);
  try {
    desktop::DesktopPlatform platform(ProgramName, Caption(), args.size);
    // Started without a model: the chooser shows the installed samples first.
    if (args.modelPath.empty()) platform.OpenNextChooserIn(SamplesFolder());
    return RunViewer(platform, *state, args.modelPath.empty() ? nullptr : args.modelPath.c_str(), args.mode);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", ProgramName, error.what());
    return ExitNoWindow;
  }
}
