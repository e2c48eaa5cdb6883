#include "render/render_options.h"

#include <getopt.h>

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "common/version.h"
#include "raster/span_choice.h"
#include "shell/frame_size.h"
#include "shell/key_commands.h"
#include "shell/mode_help.h"
#include "shell/thread_count.h"

namespace kalvor::render {

namespace {

constexpr uint32_t MaxFrames = 100000000;

const char HelpText[] =
    "Usage: kalvor_render --model PATH OUTPUT... [options]\n"
    "Renders a model headless, as the viewer draws it, and writes the results.\n"
    "\n"
    "  --model PATH        the model file: 3DS, OBJ, STL or PLY (required)\n"
    "  --capacity N        vertices and faces a model keeps (8333 to 16777215; default 8333 for 3DS,\n"
    "                      the whole model for the other formats)\n"
    "  --mode N            start in mode N (0 to 13, see below), as if Space had been pressed until it\n"
    "                      was reached, before any --keys\n"
    "  --keys \"K1 K2 ...\"  key commands run after start-up, before the first frame:\n"
    "                      Space Tab F1 F2 F3 F4 F5 F6 F7 Home KP_Add KP_Subtract\n"
    "  --seed N            seed used by every Tab (0 to 65535) instead of the time-stamp counter\n"
    "  --frames N          frames rendered, frame counter 0, 1, ... (default 1)\n"
    "  --span 4|8          width of the float-depth span (default 8 with AVX, else 4)\n"
    "  --threads N         threads drawing each frame, 1 to 256 (default: every processor it may run on)\n"
    "  --size WxH          the frame's width and height in pixels (default 1200x675; 16 to 8192 each\n"
    "                      side, at most 7680 x 4320 pixels); the object fills the same share of the height\n"
    "  --out FILE.png      the frame as a W x H RGB PNG ('-' for stdout)\n"
    "  --alpha             --out as an RGBA PNG: opaque where the mode wrote a depth, transparent elsewhere\n"
    "  --raw FILE          the frame buffer: W x H pixels of blue, green, red, alpha bytes, row by row\n"
    "  --depth FILE        the depth buffer: W x H little-endian 32-bit cells, row by row\n"
    "  --maps DIR          DIR/shade.bgra, DIR/light.bgra, DIR/texture.bgra and DIR/bump.u8\n"
    "  --mesh FILE         the mesh store as text\n"
    "  --bench             time every mode of --bench-modes instead of writing outputs\n"
    "  --bench-modes LIST  comma-separated modes 0 to 13 (default all)\n"
    "  --bench-frames N    frames per timed run (default 256)\n"
    "  --help, --version   print this help or the version and exit\n"
    "At least one of --out, --raw, --depth, --maps and --mesh is needed, or --bench; one output at most\n"
    "goes to stdout ('-').\n"
    "\n"
    "Modes:\n";

enum OptionId {
  OptModel = 256, OptCapacity, OptMode, OptKeys, OptSeed, OptFrames, OptSpan, OptThreads, OptSize, OptOut, OptRaw,
  OptDepth, OptMaps, OptMesh, OptAlpha,
  OptBench, OptBenchModes, OptBenchFrames, OptHelp, OptVersion,
};

const option LongOptions[] = {
    {"model", required_argument, nullptr, OptModel},
    {"capacity", required_argument, nullptr, OptCapacity},
    {"mode", required_argument, nullptr, OptMode},
    {"keys", required_argument, nullptr, OptKeys},
    {"seed", required_argument, nullptr, OptSeed},
    {"frames", required_argument, nullptr, OptFrames},
    {"span", required_argument, nullptr, OptSpan},
    {"threads", required_argument, nullptr, OptThreads},
    {"size", required_argument, nullptr, OptSize},
    {"out", required_argument, nullptr, OptOut},
    {"raw", required_argument, nullptr, OptRaw},
    {"depth", required_argument, nullptr, OptDepth},
    {"maps", required_argument, nullptr, OptMaps},
    {"mesh", required_argument, nullptr, OptMesh},
    {"alpha", no_argument, nullptr, OptAlpha},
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
    {"F5", KeyF5},       {"F6", KeyF6},   {"F7", KeyF7}, {"Home", KeyHome}, {"KP_Add", KeyAdd},
    {"KP_Subtract", KeySubtract},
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
      throw UsageError{"unknown key '" + word + "' in --keys (known: Space Tab F1 ... F7 Home KP_Add KP_Subtract)"};
    }
    keys.push_back(found->key);
  }
  return keys;
}

std::vector<RenderMode> ParseModes(const std::string& text) {
  std::vector<RenderMode> modes;
  if (text.empty() || text.front() == ',' || text.back() == ',' || text.find(",,") != std::string::npos) {
    throw UsageError{"--bench-modes takes a comma-separated list of modes 0 to 13, not '" + text + "'"};
  }
  for (const std::string& part : Split(text, ",")) {
    modes.push_back(ModeAt(static_cast<int>(ParseNumber(part.c_str(), 0, ModeCount - 1, OptBenchModes))));
  }
  return modes;
}

bool EndsWithPng(const std::string& path) {
  if (path.size() < 4) return false;
  std::string end = path.substr(path.size() - 4);
  for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return end == ".png";
}

// What no single option can tell: the outputs together, and that there is anything to do.
void CheckCombination(const Options& options) {
  if (options.model.empty()) throw UsageError{"--model PATH is required"};
  const std::string* const outputs[] = {&options.out, &options.raw, &options.depth, &options.maps, &options.mesh};
  const char* const names[] = {"--out", "--raw", "--depth", "--maps", "--mesh"};
  std::string toStdout;
  bool any = false;
  for (size_t i = 0; i < std::size(outputs); ++i) {
    any = any || !outputs[i]->empty();
    if (*outputs[i] != "-") continue;
    if (!toStdout.empty()) {
      throw UsageError{toStdout + " - and " + names[i] + " - would both write to stdout; send one to a file"};
    }
    toStdout = names[i];
  }
  if (!options.out.empty() && options.out != "-" && !EndsWithPng(options.out)) {
    throw UsageError{"--out writes a PNG and its name must end in .png, not '" + options.out +
                     "' (for the raw frame use --raw)"};
  }
  if (options.alpha && options.out.empty()) throw UsageError{"--alpha shapes the PNG of --out; give --out FILE.png"};
  if (!any && !options.bench) throw UsageError{"nothing to write: give --out, --raw, --depth, --maps or --mesh, or --bench"};
}

}  // namespace

bool ParseOptions(int argc, char** argv, Options& options) {
  opterr = 0;
  optind = 1;
  int id;
  // The leading ':' makes a missing value come back as ':' rather than '?'.
  while ((id = getopt_long(argc, argv, ":", LongOptions, nullptr)) != -1) {
    switch (id) {
      case OptModel:
        if (!options.model.empty()) {
          throw UsageError{"--model given twice ('" + options.model + "' and '" + optarg + "'); one model per run"};
        }
        options.model = optarg;
        break;
      case OptCapacity: options.capacity = static_cast<int>(ParseNumber(optarg, DefaultCapacity, MaxCapacity, id)); break;
      case OptMode: options.mode = static_cast<int>(ParseNumber(optarg, 0, ModeCount - 1, id)); break;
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
      case OptThreads:
        if (!ParseThreadCount(optarg, options.threads)) {
          throw UsageError{std::string("--threads takes a number from 1 to 256, not '") + optarg + "'"};
        }
        break;
      case OptSize:
        if (!ParseFrameSize(optarg, options.size)) {
          throw UsageError{"--size takes WIDTHxHEIGHT, " + FrameSizeLimits() + ", not '" + optarg + "'"};
        }
        break;
      case OptOut: options.out = optarg; break;
      case OptRaw: options.raw = optarg; break;
      case OptDepth: options.depth = optarg; break;
      case OptMaps: options.maps = optarg; break;
      case OptMesh: options.mesh = optarg; break;
      case OptAlpha: options.alpha = true; break;
      case OptBench: options.bench = true; break;
      case OptBenchModes: options.benchModes = ParseModes(optarg); break;
      case OptBenchFrames: options.benchFrames = ParseNumber(optarg, 1, MaxFrames, id); break;
      case OptHelp:
        std::fputs(HelpText, stdout);
        std::fputs(ModeListHelp().c_str(), stdout);
        return false;
      case OptVersion: std::printf("%s %s (%s)\n", ProgramName, KalvorVersion, LaneForms().c_str()); return false;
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
  CheckCombination(options);
  if (options.benchModes.empty()) {
    for (int m = 0; m < ModeCount; ++m) options.benchModes.push_back(ModeAt(m));
  }
  return true;
}

}  // namespace kalvor::render
