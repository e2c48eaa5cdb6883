// The desktop's thumbnailer: kalvor-thumbnailer -s SIZE INPUT OUTPUT draws the model of INPUT at SIZE x SIZE
// (16 to 2048) in an oblique pose, Gouraud shaded with the texture, on a transparent background, and writes
// it as an RGBA PNG to OUTPUT. It needs no display and draws on one thread, as a file manager runs many at
// once.
//
// Bounded whatever the file, as the file manager runs it on every file of a folder:
//   - a file over its format's size limit is refused before it is read (a glTF's JSON is parsed whole, so its
//     limit is the lowest);
//   - the store holds ThumbnailCapacity vertices and faces: a larger model is drawn from the cut store;
//   - a run that still takes more than TimeLimitSeconds of processor time (which a loaded machine does not
//     inflate as it does the wall clock) is ended with its one line and no output.
// On any failure it exits 1 with one line on stderr and leaves no output file (the PNG is written to a
// temporary, then renamed); a usage error exits 2.
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "common/version.h"
#include "pipeline/render_modes.h"
#include "pipeline/render_targets.h"
#include "raster/span_choice.h"
#include "scene/mesh_store.h"
#include "shell/command_line.h"
#include "shell/frame_png.h"
#include "shell/headless_platform.h"
#include "shell/load_warning.h"
#include "shell/frame_loop.h"
#include "shell/safe_file.h"
#include "shell/session.h"
#include "shell/startup.h"

namespace kalvor::thumbnailer {
namespace {

const ProgramSpec Program{"kalvor-thumbnailer", ForThumbnailer, 2};

constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;
constexpr unsigned TimeLimitSeconds = 2;
// The frame whose turn is shown: the model seen obliquely, from above and to one side.
constexpr uint32_t PoseFrame = 39;
// Gouraud shading with the texture: shapes and surfaces both read well when small.
constexpr int ThumbnailMode = 6;

// The store of every format: a model with more vertices or faces is drawn from the first of them.
constexpr uint32_t ThumbnailCapacity = 65535;

constexpr uint64_t MiB = 1024 * 1024;
// The largest file of each format that is read, by its first bytes.
struct FormatLimit {
  const char* format;
  uint64_t maxBytes;
};
constexpr FormatLimit Limit3ds{"3DS", 64 * MiB};
constexpr FormatLimit LimitGlb{"GLB", 64 * MiB};
constexpr FormatLimit LimitGltf{"glTF", 16 * MiB};
constexpr FormatLimit LimitText{"OBJ, STL or PLY", 64 * MiB};

const char Help[] =
    "Usage: kalvor-thumbnailer -s SIZE INPUT OUTPUT\n"
    "Draws the model in INPUT as a SIZE x SIZE RGBA PNG thumbnail in OUTPUT, transparent where the model is not.\n"
    "\n";

const char HelpTail[] =
    "\n"
    "Limits: 3DS and GLB files up to 64 MiB, glTF (JSON) up to 16 MiB, OBJ, STL and PLY up to 64 MiB; at most\n"
    "65535 vertices and faces are drawn (a larger model is cut); 2 seconds of processor time a thumbnail.\n"
    "Exit status: 0 written, 1 the model could not be drawn or written (one line on stderr), 2 usage error.\n";

void Complain(const std::string& text) { std::fprintf(stderr, "%s: %s\n", Program.name, text.c_str()); }

void TimeIsUp(int) {
  static const char line[] = "kalvor-thumbnailer: gave up after 2 s of processor time\n";
  const ssize_t ignored = write(STDERR_FILENO, line, sizeof line - 1);
  (void)ignored;
  _exit(ExitFailed);
}

// Arms (or with 0 disarms) the limit on the processor time the process uses.
void SetTimeLimit(unsigned seconds) {
  itimerval limit{};
  limit.it_value.tv_sec = seconds;
  setitimer(ITIMER_PROF, &limit, nullptr);
}

const FormatLimit& LimitOf(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  unsigned char head[4] = {0, 0, 0, 0};
  size_t got = 0;
  if (file != nullptr) {
    got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
  }
  if (got >= 2 && head[0] == 0x4D && head[1] == 0x4D) return Limit3ds;
  if (got == 4 && std::memcmp(head, "glTF", 4) == 0) return LimitGlb;
  if (got >= 1 && head[0] == '{') return LimitGltf;
  return LimitText;
}

// Refuses a file over its format's limit before it is read; anything else the model reader judges.
bool WithinLimit(const std::string& path, std::string& cause) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return true;
  const FormatLimit& limit = LimitOf(path);
  if (static_cast<uint64_t>(info.st_size) <= limit.maxBytes) return true;
  cause = "too large for a thumbnail (" + std::string(limit.format) + " files up to " +
          std::to_string(limit.maxBytes / MiB) + " MiB)";
  return false;
}

int Run(int argc, char** argv) {
  CommandLine line;
  try {
    line = ParseCommandLine(Program, argc, argv);
    if (AnswerHelpOrVersion(Program, line, Help + OptionsHelp(Program) + HelpTail, KalvorSimdBackEnd)) {
      return std::fflush(stdout) == 0 ? 0 : ExitFailed;
    }
    if (line.Find(OptionId::ThumbnailSize) == nullptr) throw UsageError{"-s SIZE is required"};
    if (line.operands.size() != 2) throw UsageError{"give the INPUT model and the OUTPUT PNG"};
  } catch (const UsageError& e) {
    std::fputs(UsageLine(Program, e).c_str(), stderr);
    return ExitUsage;
  }
  const int side = static_cast<int>(line.Find(OptionId::ThumbnailSize)->number);
  const std::string& input = line.operands[0];
  const std::string& output = line.operands[1];
  signal(SIGPROF, TimeIsUp);
  SetTimeLimit(TimeLimitSeconds);

  std::string cause;
  if (!WithinLimit(input, cause)) {
    Complain("'" + input + "': " + cause);
    return ExitFailed;
  }
  auto state = std::make_unique<ViewerState>();
  state->programName = Program.name;
  state->capacity = ThumbnailCapacity;
  if (LoadModel(*state, input.c_str(), &cause) != ModelFileStatus::Loaded) {
    Complain("'" + input + "': " + cause);
    return ExitFailed;
  }
  state->raster.floatDepthSpan = FloatDepthFillOf(DefaultSpanLanes());
  MappedTrianglesOf(DefaultMapLanes()).GiveTo(state->raster);
  state->renderer.SetThreads(1);
  state->targets.Resize(FrameSize(side, side));
  RunStartupSequence(*state);
  // A damaged file (a chunk running past its parent or the end) gets no thumbnail, even where some
  // triangles were read before the damage: the desktop shows that it could not be read.
  if (state->meshReport.fault != ReadFault::None) {
    Complain(LoadWarning(input, state->meshReport, state->mesh));
    return ExitFailed;
  }
  if (state->mesh.FaceCount == 0) {
    Complain("'" + input + "': no triangle to draw");
    return ExitFailed;
  }
  HeadlessPlatform platform;
  PressSpaceUntil(platform, *state, ModeAt(ThumbnailMode));
  state->frameCounter = PoseFrame;
  RenderNextFrame(*state);

  std::vector<uint8_t> png;
  const DepthAlpha alpha{state->targets.DepthBuffer, DepthClearOf(state->view.mode)};
  if (!EncodeFramePng(state->targets.FrameBuffer, state->targets.Size(), png, cause, &alpha)) {
    Complain("PNG encoding failed: " + cause);
    return ExitFailed;
  }
  SetTimeLimit(0);  // the write is never cut short, so no temporary is left behind
  if (!WriteFileSafely(output, png, cause)) {
    Complain("cannot write '" + output + "': " + cause);
    return ExitFailed;
  }
  return 0;
}

}  // namespace
}  // namespace kalvor::thumbnailer

int main(int argc, char** argv) {
  try {
    return kalvor::thumbnailer::Run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("kalvor-thumbnailer: out of memory\n", stderr);
    return 1;
  }
}
