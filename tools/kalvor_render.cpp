// Headless renderer: loads a model as the viewer does, runs key commands, renders frames and writes the
// frame, depth, maps and mesh as files. Other tools compare its outputs byte for byte.
//
// Exit codes: 0 success, 1 unusable model or failed write, 2 usage error.
#include <errno.h>
#include <fcntl.h>
#include <getopt.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pipeline/face_dispatch.h"
#include "raster/avx/float_depth_span_avx.h"
#include "shell/key_commands.h"
#include "shell/model_file.h"
#include "shell/startup.h"
#include "mesh_text.h"
#include "mode_bench.h"

namespace kalvor {
namespace {

constexpr const char* ProgramName = "kalvor_render";
constexpr const char* ProgramVersion = "0.1.0";
constexpr int ExitModel = 1;
constexpr int ExitWrite = 1;
constexpr int ExitUsage = 2;
constexpr uint32_t MaxFrames = 100000000;

using Bytes = std::vector<uint8_t>;

struct Options {
  std::string model;
  std::vector<uint32_t> keys;
  bool fixedSeed = false;
  uint16_t seed = 0;
  uint32_t frames = 1;
  int span = 0;  // 0: the widest the processor runs
  std::string out, raw, depth, maps, mesh;
  bool bench = false;
  std::vector<uint8_t> benchModes;
  uint32_t benchFrames = 256;
};

// A usage error: one line on stderr, exit 2.
struct UsageError {
  std::string message;
};

const char HelpText[] =
    "Usage: kalvor_render --model PATH [options]\n"
    "Renders a 3DS model headless, as the viewer draws it, and writes the results.\n"
    "\n"
    "  --model PATH        the 3DS file (required)\n"
    "  --keys \"K1 K2 ...\"  key commands run after start-up, before the first frame:\n"
    "                      Space Tab F1 F2 F3 F4 F5 F6 F7 KP_Add KP_Subtract\n"
    "  --seed N            seed used by every Tab (0 to 65535) instead of the time-stamp counter\n"
    "  --frames N          frames rendered, frame counter 0, 1, ... (default 1)\n"
    "  --span 4|8          width of the float-depth span (default 8 with AVX, else 4)\n"
    "  --out FILE.png      the frame as a 1200 x 675 RGB PNG ('-' for stdout)\n"
    "  --raw FILE          the frame buffer: 1200 x 675 pixels of blue, green, red, alpha bytes\n"
    "  --depth FILE        the depth buffer: 1200 x 675 little-endian 32-bit cells\n"
    "  --maps DIR          DIR/shade.bgra, DIR/light.bgra, DIR/texture.bgra and DIR/bump.u8\n"
    "  --mesh FILE         the mesh store as text\n"
    "  --bench             time every mode of --bench-modes instead of writing outputs\n"
    "  --bench-modes LIST  comma-separated modes 0 to 13 (default all)\n"
    "  --bench-frames N    frames per timed run (default 256)\n"
    "  --help, --version   print this help or the version and exit\n";

enum OptionId {
  OptModel = 256, OptKeys, OptSeed, OptFrames, OptSpan, OptOut, OptRaw, OptDepth, OptMaps, OptMesh,
  OptBench, OptBenchModes, OptBenchFrames, OptHelp, OptVersion,
};

const option LongOptions[] = {
    {"model", required_argument, nullptr, OptModel},
    {"keys", required_argument, nullptr, OptKeys},
    {"seed", required_argument, nullptr, OptSeed},
    {"frames", required_argument, nullptr, OptFrames},
    {"span", required_argument, nullptr, OptSpan},
    {"out", required_argument, nullptr, OptOut},
    {"raw", required_argument, nullptr, OptRaw},
    {"depth", required_argument, nullptr, OptDepth},
    {"maps", required_argument, nullptr, OptMaps},
    {"mesh", required_argument, nullptr, OptMesh},
    {"bench", no_argument, nullptr, OptBench},
    {"bench-modes", required_argument, nullptr, OptBenchModes},
    {"bench-frames", required_argument, nullptr, OptBenchFrames},
    {"help", no_argument, nullptr, OptHelp},
    {"version", no_argument, nullptr, OptVersion},
    {nullptr, 0, nullptr, 0},
};

struct KeyName {
  const char* name;
  uint32_t key;
};

const KeyName KeyNames[] = {
    {"Space", KeySpace}, {"Tab", KeyTab}, {"F1", KeyF1}, {"F2", KeyF2}, {"F3", KeyF3}, {"F4", KeyF4},
    {"F5", KeyF5},       {"F6", KeyF6},   {"F7", KeyF7}, {"KP_Add", KeyAdd}, {"KP_Subtract", KeySubtract},
};

size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::string NearestOption(const std::string& given) {
  std::string bare = given.substr(0, given.find('='));
  bare.erase(0, bare.find_first_not_of('-'));
  std::string best = LongOptions[0].name;
  for (const option* o = LongOptions; o->name != nullptr; ++o) {
    if (EditDistance(bare, o->name) < EditDistance(bare, best)) best = o->name;
  }
  return best;
}

const char* OptionName(int id) {
  for (const option* o = LongOptions; o->name != nullptr; ++o) {
    if (o->val == id) return o->name;
  }
  return "?";
}

// Whole decimal numbers only: no sign, no spaces, no trailing characters.
uint32_t ParseNumber(const char* text, uint32_t lo, uint32_t hi, int id) {
  const std::string range = std::to_string(lo) + " to " + std::to_string(hi);
  bool ok = *text != '\0' && std::strspn(text, "0123456789") == std::strlen(text) && std::strlen(text) <= 10;
  const unsigned long long value = ok ? std::strtoull(text, nullptr, 10) : 0;
  ok = ok && value >= lo && value <= hi;
  if (!ok) {
    throw UsageError{std::string("--") + OptionName(id) + " takes a number from " + range + ", not '" + text + "'"};
  }
  return static_cast<uint32_t>(value);
}

std::vector<std::string> Split(const std::string& text, const char* separators) {
  std::vector<std::string> parts;
  size_t at = 0;
  while ((at = text.find_first_not_of(separators, at)) != std::string::npos) {
    const size_t end = text.find_first_of(separators, at);
    parts.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end;
  }
  return parts;
}

std::vector<uint32_t> ParseKeys(const std::string& text) {
  std::vector<uint32_t> keys;
  for (const std::string& word : Split(text, " \t")) {
    const KeyName* found = std::find_if(std::begin(KeyNames), std::end(KeyNames),
                                        [&word](const KeyName& k) { return word == k.name; });
    if (found == std::end(KeyNames)) {
      throw UsageError{"unknown key '" + word + "' in --keys (known: Space Tab F1 ... F7 KP_Add KP_Subtract)"};
    }
    keys.push_back(found->key);
  }
  return keys;
}

std::vector<uint8_t> ParseModes(const std::string& text) {
  std::vector<uint8_t> modes;
  if (text.empty() || text.front() == ',' || text.back() == ',' || text.find(",,") != std::string::npos) {
    throw UsageError{"--bench-modes takes a comma-separated list of modes 0 to 13, not '" + text + "'"};
  }
  for (const std::string& part : Split(text, ",")) {
    modes.push_back(static_cast<uint8_t>(ParseNumber(part.c_str(), 0, ModeCount - 1, OptBenchModes)));
  }
  return modes;
}

// Returns false when --help or --version has been answered.
bool ParseOptions(int argc, char** argv, Options& options) {
  opterr = 0;
  optind = 1;
  int id;
  // The leading ':' makes a missing value come back as ':' rather than '?'.
  while ((id = getopt_long(argc, argv, ":", LongOptions, nullptr)) != -1) {
    switch (id) {
      case OptModel: options.model = optarg; break;
      case OptKeys: options.keys = ParseKeys(optarg); break;
      case OptSeed:
        options.fixedSeed = true;
        options.seed = static_cast<uint16_t>(ParseNumber(optarg, 0, 65535, id));
        break;
      case OptFrames: options.frames = ParseNumber(optarg, 1, MaxFrames, id); break;
      case OptSpan:
        if (std::strcmp(optarg, "4") != 0 && std::strcmp(optarg, "8") != 0) {
          throw UsageError{std::string("--span takes 4 or 8, not '") + optarg + "'"};
        }
        options.span = optarg[0] - '0';
        break;
      case OptOut: options.out = optarg; break;
      case OptRaw: options.raw = optarg; break;
      case OptDepth: options.depth = optarg; break;
      case OptMaps: options.maps = optarg; break;
      case OptMesh: options.mesh = optarg; break;
      case OptBench: options.bench = true; break;
      case OptBenchModes: options.benchModes = ParseModes(optarg); break;
      case OptBenchFrames: options.benchFrames = ParseNumber(optarg, 1, MaxFrames, id); break;
      case OptHelp: std::fputs(HelpText, stdout); return false;
      case OptVersion: std::printf("%s %s\n", ProgramName, ProgramVersion); return false;
      case ':': throw UsageError{std::string("option '") + argv[optind - 1] + "' needs a value"};
      default: {
        // A known option given a value it does not take comes back with optopt set.
        if (optopt >= OptModel) throw UsageError{std::string("option '--") + OptionName(optopt) + "' takes no value"};
        const std::string given = std::string(argv[optind - 1]).substr(0, std::string(argv[optind - 1]).find('='));
        throw UsageError{"unknown option '" + given + "'; did you mean '--" + NearestOption(given) + "'?"};
      }
    }
  }
  if (optind < argc) throw UsageError{std::string("unexpected argument '") + argv[optind] + "'"};
  if (options.model.empty()) throw UsageError{"--model PATH is required"};
  if (options.benchModes.empty()) {
    for (uint8_t m = 0; m < ModeCount; ++m) options.benchModes.push_back(m);
  }
  return true;
}

void Complain(const char* format, ...) {
  std::fprintf(stderr, "%s: ", ProgramName);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
}

bool WriteAll(int fd, const Bytes& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// An existing target that is not a regular file (a device such as /dev/null, a FIFO) is written in place:
// renaming a temporary over it would replace the node itself.
bool WriteInPlace(const std::string& path, const Bytes& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  bool ok = fd >= 0 && WriteAll(fd, bytes);
  int error = errno;
  if (fd >= 0 && close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) Complain("cannot write '%s': %s", path.c_str(), std::strerror(error));
  return ok;
}

// Writes to a temporary in the same directory, then renames it over the target: never a half-written file.
bool WriteFileSafely(const std::string& path, const Bytes& bytes) {
  struct stat info;
  if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return WriteInPlace(path, bytes);
  std::string temp = path + ".XXXXXX";
  const int fd = mkstemp(&temp[0]);
  if (fd < 0) {
    Complain("cannot write '%s': %s", path.c_str(), std::strerror(errno));
    return false;
  }
  bool ok = WriteAll(fd, bytes) && fchmod(fd, 0644) == 0;
  int error = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    unlink(temp.c_str());
    Complain("cannot write '%s': %s", path.c_str(), std::strerror(error));
  }
  return ok;
}

bool WriteOutput(const std::string& path, const Bytes& bytes) {
  if (path != "-") return WriteFileSafely(path, bytes);
  if (!WriteAll(STDOUT_FILENO, bytes)) {
    Complain("cannot write to stdout: %s", std::strerror(errno));
    return false;
  }
  return true;
}

void AppendLe32(Bytes& out, uint32_t v) {
  const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                        static_cast<uint8_t>(v >> 24)};
  out.insert(out.end(), b, b + 4);
}

template <typename Cell>
Bytes CellBytes(const Cell* cells, size_t count) {
  Bytes out;
  out.reserve(count * 4);
  for (size_t i = 0; i < count; ++i) AppendLe32(out, static_cast<uint32_t>(cells[i]));
  return out;
}

void AppendPngData(png_structp png, png_bytep data, png_size_t length) {
  Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void PngError(png_structp png, png_const_charp message) {
  Complain("PNG encoding failed: %s", message);
  png_longjmp(png, 1);
}

// The frame as 8-bit RGB, top row first.
bool EncodePng(const uint32_t* frame, Bytes& out) {
  std::vector<uint8_t> row(FrameWidth * 3);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, AppendPngData, nullptr);
  png_set_IHDR(png, info, FrameWidth, FrameHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < FrameHeight; ++y) {
    for (int x = 0; x < FrameWidth; ++x) {
      const uint32_t p = frame[y * FrameWidth + x];
      row[x * 3 + 0] = static_cast<uint8_t>(p >> 16);
      row[x * 3 + 1] = static_cast<uint8_t>(p >> 8);
      row[x * 3 + 2] = static_cast<uint8_t>(p);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool WriteMaps(const std::string& dir, const SurfaceMaps& maps) {
  if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
    Complain("cannot create '%s': %s", dir.c_str(), std::strerror(errno));
    return false;
  }
  return WriteFileSafely(dir + "/shade.bgra", CellBytes(maps.ShadeMap, MapTexels)) &&
         WriteFileSafely(dir + "/light.bgra", CellBytes(maps.LightMap, MapTexels)) &&
         WriteFileSafely(dir + "/texture.bgra", CellBytes(maps.TextureMap, MapTexels)) &&
         WriteFileSafely(dir + "/bump.u8", Bytes(maps.BumpMap, maps.BumpMap + MapTexels));
}

bool WriteOutputs(const Options& options, const ViewerState& state) {
  bool ok = true;
  if (!options.out.empty()) {
    Bytes png;
    ok = EncodePng(state.targets.FrameBuffer, png) && WriteOutput(options.out, png) && ok;
  }
  if (!options.raw.empty()) ok = WriteOutput(options.raw, CellBytes(state.targets.FrameBuffer, FramePixels)) && ok;
  if (!options.depth.empty()) ok = WriteOutput(options.depth, CellBytes(state.targets.DepthBuffer, FramePixels)) && ok;
  if (!options.maps.empty()) ok = WriteMaps(options.maps, state.maps) && ok;
  if (!options.mesh.empty()) ok = WriteOutput(options.mesh, MeshText(state.mesh)) && ok;
  return ok;
}

int Run(int argc, char** argv) {
  Options options;
  try {
    if (!ParseOptions(argc, argv, options)) return std::fflush(stdout) == 0 ? 0 : ExitWrite;
  } catch (const UsageError& e) {
    Complain("%s (see --help)", e.message.c_str());
    return ExitUsage;
  }
  const bool hasAvx = __builtin_cpu_supports("avx");
  if (options.span == 8 && !hasAvx) {
    Complain("--span 8 needs a processor with AVX; this one has none (use --span 4)");
    return ExitUsage;
  }
  const int span = options.span != 0 ? options.span : (hasAvx ? 8 : 4);

  auto state = std::make_unique<ViewerState>();
  if (ReadModelFile(options.model.c_str(), state->modelBytes) != ModelFileStatus::Loaded) {
    std::fprintf(stderr, "%s\n", ModelErrorText);
    return ExitModel;
  }
  state->image = ModelImage{state->modelBytes.data(), static_cast<uint32_t>(state->modelBytes.size())};
  state->raster.floatDepthSpan = span == 8 ? avx::FillFloatDepthSpan8 : FillFloatDepthSpan4;
  state->fixedSeed = options.fixedSeed;
  state->seed = options.seed;

  RunStartupSequence(*state);
  for (uint32_t key : options.keys) RunKeyCommand(*state, key);

  if (options.bench) {
    RunModeBench(*state, options.benchModes, options.benchFrames);
    return std::fflush(stdout) == 0 ? 0 : ExitWrite;
  }
  RenderFrames(*state, options.frames);
  return WriteOutputs(options, *state) ? 0 : ExitWrite;
}

}  // namespace
}  // namespace kalvor

int main(int argc, char** argv) { return kalvor::Run(argc, argv); }
