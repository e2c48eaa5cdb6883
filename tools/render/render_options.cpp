/*
 * Turns the renderer's arguments into a filled Options, or stops with a UsageError. ParseOptions
 * has the shared parser split the line, answers help and version, copies each given option into
 * its field and then lets CheckCombination judge the whole. CheckCombination passes the turntable
 * rules to CheckTurntable first and returns early for a turntable, because the rules for single
 * outputs do not fit it. Several checks ask through line.Find whether an option was typed, since a
 * field left at its default looks the same as one set to that value.
 */
#include "render/render_options.h"

#include <cctype>
#include <cstring>
#include <iterator>

#include "raster/span_choice.h"
#include "shell/mode_help.h"

namespace kalvor::render {

const ProgramSpec Program{"kalvor_render", ForRender, 0};

namespace {

const char HelpHead[] =
    "Usage: kalvor_render --model PATH OUTPUT... [options]\n"
    "Renders a model headless, as the viewer draws it, and writes the results.\n"
    "\n";

// Ends with the Modes heading because ParseOptions appends ModeListHelp right after it; the option
// list goes between HelpHead and this text.
const char HelpTail[] =
    "At least one of --out, --raw, --depth, --maps and --mesh is needed, or --bench, or --turntable\n"
    "and --frames-out; one output at most goes to stdout ('-'). A turntable starts at frame 0 after --mode\n"
    "and --keys; --alpha makes its frames transparent where the mode drew nothing.\n"
    "\n"
    "Modes:\n";

// Ignores case in the path only, so `ending` must be given in lower case: FRAME.PNG matches .png.
bool EndsWith(const std::string& path, const char* ending) {
  const size_t n = std::strlen(ending);
  // Keeps the subtraction below from wrapping around when the path is shorter than the ending.
  if (path.size() < n) return false;
  std::string end = path.substr(path.size() - n);
  // The cast matters for non-ASCII bytes: where char is signed they are negative, and tolower is
  // undefined for those.
  for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return end == ending;
}
bool EndsWithPng(const std::string& path) { return EndsWith(path, ".png"); }

// A --frames-out pattern: one "%d", "%Nd" or "%0Nd" (N from 1 to 9), "%%" for a percent sign, nothing else
// after a '%'.
bool FramePatternValid(const std::string& pattern) {
  // FramePath hands the pattern to snprintf with one integer, so it needs exactly one integer
  // conversion: with none all frames would share a name, and a second would read an argument that
  // is not passed. In frame-%04d.png the scan steps over 0 and 4, finds d and counts one; %12d
  // fails because one width digit at most is skipped and 2 is not d.
  int conversions = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') continue;
    // Moves onto the second percent sign, so the loop's own increment goes past the pair.
    if (++i < pattern.size() && pattern[i] == '%') continue;
    if (i < pattern.size() && pattern[i] == '0') ++i;
    if (i < pattern.size() && pattern[i] >= '1' && pattern[i] <= '9') ++i;
    if (i >= pattern.size() || pattern[i] != 'd') return false;
    ++conversions;
  }
  return conversions == 1;
}

// The turntable's outputs and settings: they go with nothing else that writes, and the settings need one.
void CheckTurntable(const CommandLine& line, const Options& options) {
  if (!options.Turntable()) {
    // Looks at the line, not the fields: --turntable-frames 256 typed by hand equals the default
    // but is still refused here.
    for (OptionId id : {OptionId::TurntableFrames, OptionId::TurntableSeconds, OptionId::Quality, OptionId::Lossless}) {
      if (const GivenOption* given = line.Find(id)) {
        throw UsageError{std::string(given->spec->name) + " shapes a turntable; give --turntable OUT.webp"};
      }
    }
    return;
  }
  const char* what = options.turntable.empty() ? "--frames-out" : "--turntable";
  for (OptionId id : {OptionId::Out, OptionId::Raw, OptionId::Depth, OptionId::Maps, OptionId::Mesh, OptionId::Bench,
                      OptionId::Frames}) {
    if (const GivenOption* given = line.Find(id)) {
      throw UsageError{std::string(what) + " renders and writes its own frames; " + given->spec->name +
                       " goes without it"};
    }
  }
  if (!options.turntable.empty() && (options.turntable == "-" || !EndsWith(options.turntable, ".webp"))) {
    throw UsageError{"--turntable writes an animated WebP and its name must end in .webp, not '" +
                     options.turntable + "'"};
  }
  if (!options.framesOut.empty() && (!FramePatternValid(options.framesOut) || !EndsWithPng(options.framesOut))) {
    throw UsageError{"--frames-out takes a file name ending in .png with one %d (frame-%04d.png), not '" +
                     options.framesOut + "'"};
  }
  // WriteTurntable steps through the turn by 256 / frames, which must be whole: 64 frames give
  // steps of 4, while 100 leave a remainder of 56 and are refused. The count must not be zero by
  // this point.
  if (256 % options.turntableFrames != 0) {
    throw UsageError{"--turntable-frames takes a divisor of 256 (1, 2, 4, ... 256), not '" +
                     std::to_string(options.turntableFrames) + "'"};
  }
  // Both sides are milliseconds: 256 frames need at least 2560, so 2 seconds are refused and 3
  // pass.
  if (options.turntableSeconds * 1000 < 10 * options.turntableFrames) {
    throw UsageError{std::to_string(options.turntableFrames) + " frames in " +
                     std::to_string(options.turntableSeconds) +
                     " s would show a frame for less than 10 ms; give more --turntable-seconds or fewer frames"};
  }
  if (options.lossless && line.Find(OptionId::Quality) != nullptr) {
    throw UsageError{"--quality sets the lossy encoding; --lossless goes without it"};
  }
  // --turntable-frames is not in this list because it also decides how many PNG files --frames-out
  // gets.
  if (options.turntable.empty()) {
    for (OptionId id : {OptionId::Quality, OptionId::Lossless, OptionId::TurntableSeconds}) {
      if (const GivenOption* given = line.Find(id)) {
        throw UsageError{std::string(given->spec->name) + " shapes the WebP; give --turntable OUT.webp"};
      }
    }
  }
}

// What no single option can tell: the outputs together, and that there is anything to do.
void CheckCombination(const CommandLine& line, const Options& options) {
  if (options.model.empty()) throw UsageError{"--model PATH is required"};
  CheckTurntable(line, options);
  // Going on would reject a turntable as having nothing to write, and its --alpha for lacking
  // --out.
  if (options.Turntable()) return;
  const std::string* const outputs[] = {&options.out, &options.raw, &options.depth, &options.maps, &options.mesh};
  const char* const names[] = {"--out", "--raw", "--depth", "--maps", "--mesh"};
  // Name of the first output sent to stdout, kept so that a second one is refused with both names
  // in the message.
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
  // Comes before the checks, so that help is answered even without --model.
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
        // Zero is a valid seed and also the field's default, so a separate flag records that one
        // was given.
        options.fixedSeed = true;
        options.seed = static_cast<uint16_t>(given.number);
        break;
      case OptionId::Frames: options.frames = given.number; break;
      case OptionId::Span: options.span = static_cast<int>(given.number); break;
      case OptionId::MapLanes: options.mapLanes = static_cast<int>(given.number); break;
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
      case OptionId::Turntable: options.turntable = given.text; break;
      case OptionId::TurntableFrames: options.turntableFrames = given.number; break;
      case OptionId::TurntableSeconds: options.turntableSeconds = given.number; break;
      case OptionId::Quality: options.quality = given.number; break;
      case OptionId::Lossless: options.lossless = true; break;
      case OptionId::FramesOut: options.framesOut = given.text; break;
      default: break;  // not the renderer's: the table gives it none
    }
  }
  CheckCombination(line, options);
  // Filled in after the checks and whether or not --bench was given, so an empty list never leaves
  // this function on success.
  if (options.benchModes.empty()) {
    for (int m = 0; m < ModeCount; ++m) options.benchModes.push_back(ModeAt(m));
  }
  return true;
}

}  // namespace kalvor::render
