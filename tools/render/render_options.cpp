#include "render/render_options.h"

#include <cctype>
#include <iterator>

#include "raster/span_choice.h"
#include "shell/mode_help.h"

namespace kalvor::render {

const ProgramSpec Program{"kalvor_render", ForRender, 0};

namespace {

const char HelpHead[] =
    "Usage: kalvor_render --model PATH OUTPUT... [options]\n"
    "Renders a 3DS model headless, as the viewer draws it, and writes the results.\n"
    "\n";

const char HelpTail[] =
    "At least one of --out, --raw, --depth, --maps and --mesh is needed, or --bench; one output at most\n"
    "goes to stdout ('-').\n"
    "\n"
    "Modes:\n";

bool EndsWithPng(const std::string& path) {
  if (path.size() < 4) return false;
  std::string end = path.substr(path.size() - 4);
  for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return end == ".png";
}

// What no single option can tell: the outputs together, and that there is anything to do.
void CheckCombination(const CommandLine& line, const Options& options) {
  if (options.model.empty()) throw UsageError{"--model PATH is required"};
  const std::string* const outputs[] = {&options.out, &options.raw, &options.depth, &options.maps, &options.mesh};
  const char* const names[] = {"--out", "--raw", "--depth", "--maps", "--mesh"};
  std::string toStdout;
  bool any = false;
  for (size_t i = 0; i < std::size(outputs); ++i) {
    if (outputs[i]->empty()) continue;
    if (options.bench) throw UsageError{std::string("--bench writes no output; give ") + names[i] + " or --bench"};
    any = true;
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
  if (options.bench && line.Find(OptionId::Frames) != nullptr) {
    throw UsageError{"--bench times its own frames; --frames goes without it"};
  }
  for (OptionId benchOnly : {OptionId::BenchModes, OptionId::BenchFrames}) {
    if (const GivenOption* given = line.Find(benchOnly); given != nullptr && !options.bench) {
      throw UsageError{std::string(given->spec->name) + " needs --bench"};
    }
  }
  if (!any && !options.bench) throw UsageError{"nothing to write: give --out, --raw, --depth, --maps or --mesh, or --bench"};
}

}  // namespace

bool ParseOptions(int argc, char** argv, Options& options) {
  const CommandLine line = ParseCommandLine(Program, argc, argv);
  if (AnswerHelpOrVersion(Program, line, HelpHead + OptionsHelp(Program) + HelpTail + ModeListHelp(), LaneForms())) {
    return false;
  }
  for (const GivenOption& given : line.options) {
    switch (given.spec->id) {
      case OptionId::Model: options.model = given.text; break;
      case OptionId::Capacity: options.capacity = static_cast<int>(given.number); break;
      case OptionId::Mode: options.mode = static_cast<int>(given.number); break;
      case OptionId::Keys: options.keys = given.list; break;
      case OptionId::Seed:
        options.fixedSeed = true;
        options.seed = static_cast<uint16_t>(given.number);
        break;
      case OptionId::Frames: options.frames = given.number; break;
      case OptionId::Span: options.span = static_cast<int>(given.number); break;
      case OptionId::Threads: options.threads = static_cast<int>(given.number); break;
      case OptionId::Size: options.size = given.size; break;
      case OptionId::Out: options.out = given.text; break;
      case OptionId::Raw: options.raw = given.text; break;
      case OptionId::Depth: options.depth = given.text; break;
      case OptionId::Maps: options.maps = given.text; break;
      case OptionId::Mesh: options.mesh = given.text; break;
      case OptionId::Alpha: options.alpha = true; break;
      case OptionId::Bench: options.bench = true; break;
      case OptionId::BenchModes:
        for (uint32_t mode : given.list) options.benchModes.push_back(ModeAt(static_cast<int>(mode)));
        break;
      case OptionId::BenchFrames: options.benchFrames = given.number; break;
      default: break;  // not the renderer's: the table gives it none
    }
  }
  CheckCombination(line, options);
  if (options.benchModes.empty()) {
    for (int m = 0; m < ModeCount; ++m) options.benchModes.push_back(ModeAt(m));
  }
  return true;
}

}  // namespace kalvor::render
