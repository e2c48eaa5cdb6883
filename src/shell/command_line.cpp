/*
 * Turns argv into checked, typed options, with one constant table behind the lookup, the value
 * checks, the spelling hints and the help text. ParseCommandLine walks the arguments from left to
 * right; FindSpec picks the row for the running program, ParseValue converts the text by the row's
 * kind, and the result is appended to the CommandLine. Faults leave as a thrown UsageError, so a
 * caller gets either a complete CommandLine or none. Parsed options keep pointers to their table
 * rows, which is why the table must stay unchanged once built.
 */
#include "shell/command_line.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "common/version.h"
#include "pipeline/render_modes.h"
#include "pipeline/worker_pool.h"
#include "scene/mesh_store.h"
#include "shell/frame_size.h"
#include "shell/key_commands.h"

namespace kalvor {
namespace {

constexpr uint32_t MaxFrames = 100000000;
// The viewer and the renderer but not the thumbnailer; ForEvery adds that one.
constexpr unsigned ForAll = ForViewer | ForRender;
constexpr unsigned ForEvery = ForAll | ForThumbnailer;
// The upper bound follows ModeCount, but the help texts below spell out "0 to 13" by hand and have
// to be changed with it.
constexpr uint32_t LastMode = ModeCount - 1;
constexpr size_t HelpColumn = 22;

// Row order matters beyond the help: FindSpec and NearestOption take the first row that fits. Two
// rows may share a name, as --size does, as long as their program bits don't overlap; otherwise
// the later row could not be reached. The two numbers are read for Number and Modes alone, so
// other kinds leave them 0.
const std::vector<OptionSpec> Table = {
    {OptionId::Model, "--model", "PATH", ValueKind::Text, 0, 0, ForRender, "the model file: 3DS, OBJ, STL, PLY or glTF (required)"},
    {OptionId::Capacity, "--capacity", "N", ValueKind::Number, DefaultCapacity, MaxCapacity, ForAll,
     "vertices and faces a model keeps (8333 to 16777215; default 8333 for 3DS, the\nwhole model for the other formats)"},
    {OptionId::Mode, "--mode", "N", ValueKind::Number, 0, LastMode, ForAll,
     "start in mode N (0 to 13, see below), as if Space had been pressed until it\nwas reached"},
    {OptionId::Keys, "--keys", "\"K1 K2 ...\"", ValueKind::Keys, 0, 0, ForRender,
     "key commands run after start-up and --mode, before the first frame:\n"
     "Space Tab F1 F2 F3 F4 F5 F6 F7 Home KP_Add KP_Subtract"},
    {OptionId::Seed, "--seed", "N", ValueKind::Number, 0, 65535, ForRender,
     "seed used by every Tab (0 to 65535) instead of the time-stamp counter"},
    {OptionId::Frames, "--frames", "N", ValueKind::Number, 1, MaxFrames, ForRender,
     "frames rendered, frame counter 0, 1, ... (default 1)"},
    {OptionId::Span, "--span", "4|8", ValueKind::Choice, 0, 0, ForRender,
     "width of the float-depth span (default 8 with AVX, else 4)"},
    {OptionId::MapLanes, "--map-lanes", "4|8", ValueKind::Choice, 0, 0, ForRender,
     "lanes of the mapped spans of modes 4, 6, 7 and 8 (default 8 with AVX2, else 4);\n"
     "both draw the same bytes"},
    {OptionId::Threads, "--threads", "N", ValueKind::Number, 1, MaxThreads, ForAll,
     "threads drawing each frame, 1 to 256 (default: every processor it may run on)"},
    {OptionId::Size, "--size", "WxH", ValueKind::Size, 0, 0, ForViewer,
     "the first frame's width and height (default 1200x675; 16 to 8192 each side, at\n"
     "most 7680 x 4320 pixels); the window is that plus the strip, and the frame\n"
     "follows its size"},
    {OptionId::Size, "--size", "WxH", ValueKind::Size, 0, 0, ForRender,
     "the frame's width and height in pixels (default 1200x675; 16 to 8192 each\n"
     "side, at most 7680 x 4320 pixels); the object fills the same share of the height"},
    {OptionId::Info, "--info", nullptr, ValueKind::None, 0, 0, ForViewer, "show the info line from the start"},
    {OptionId::Out, "--out", "FILE.png", ValueKind::Text, 0, 0, ForRender,
     "the frame as a W x H RGB PNG ('-' for stdout)"},
    {OptionId::Alpha, "--alpha", nullptr, ValueKind::None, 0, 0, ForRender,
     "--out as an RGBA PNG: opaque where the mode wrote a depth, transparent elsewhere"},
    {OptionId::Raw, "--raw", "FILE", ValueKind::Text, 0, 0, ForRender,
     "the frame buffer: W x H pixels of blue, green, red, alpha bytes, row by row"},
    {OptionId::Depth, "--depth", "FILE", ValueKind::Text, 0, 0, ForRender,
     "the depth buffer: W x H little-endian 32-bit cells, row by row"},
    {OptionId::Maps, "--maps", "DIR", ValueKind::Text, 0, 0, ForRender,
     "DIR/shade.bgra, DIR/light.bgra, DIR/texture.bgra and DIR/bump.u8"},
    {OptionId::Mesh, "--mesh", "FILE", ValueKind::Text, 0, 0, ForRender, "the mesh store as text"},
    {OptionId::Bench, "--bench", nullptr, ValueKind::None, 0, 0, ForRender,
     "time the modes of --bench-modes instead of writing outputs (no output option\n"
     "goes with it) and print one line each on stdout: a header (threads, span,\n"
     "object, vertices, faces); per mode its number, the median milliseconds per\n"
     "frame of five timed runs, the frames per second and the label; 'floor MS': a\n"
     "frame's clears of the frame and depth buffers alone, on the frame's threads,\n"
     "which no mode can go below; 'startup MS': the median milliseconds of the whole\n"
     "start-up on a fresh state and the frame's threads (the model file read again,\n"
     "welded, fitted, its normals, texture coordinates, lights and maps), of at least\n"
     "five runs and, for a small model, as many as fit in half a second (51 at most)"},
    {OptionId::BenchModes, "--bench-modes", "LIST", ValueKind::Modes, 0, LastMode, ForRender,
     "comma-separated modes 0 to 13 (default all; with --bench)"},
    {OptionId::BenchFrames, "--bench-frames", "N", ValueKind::Number, 1, MaxFrames, ForRender,
     "frames per timed run (default 256; with --bench)"},
    {OptionId::Turntable, "--turntable", "OUT.webp", ValueKind::Text, 0, 0, ForRender,
     "one whole turn (the 256 frames after which the rotation repeats) as an\n"
     "animated WebP, looping, instead of the other outputs"},
    {OptionId::TurntableFrames, "--turntable-frames", "N", ValueKind::Number, 1, 256, ForRender,
     "frames of the turn, a divisor of 256: every (256 / N)-th frame (default 256)"},
    {OptionId::TurntableSeconds, "--turntable-seconds", "S", ValueKind::Number, 1, 3600, ForRender,
     "the turn lasts S seconds (default 8): whole-millisecond delays rounded\n"
     "cumulatively, at least 10 ms each"},
    {OptionId::Quality, "--quality", "Q", ValueKind::Number, 0, 100, ForRender,
     "lossy quality of the turntable, 0 to 100 (default 80)"},
    {OptionId::Lossless, "--lossless", nullptr, ValueKind::None, 0, 0, ForRender,
     "the turntable keeps every pixel (lossless at effort 1 of 0 to 9)"},
    {OptionId::FramesOut, "--frames-out", "PATTERN", ValueKind::Text, 0, 0, ForRender,
     "the turn's frames as PNG files, numbered 0 to N-1 by the one %d of PATTERN\n"
     "(frame-%04d.png), with or without --turntable"},
    {OptionId::ThumbnailSize, "-s", "SIZE", ValueKind::Number, 16, 2048, ForThumbnailer,
     "the thumbnail's width and height in pixels, 16 to 2048 (required)"},
    {OptionId::Help, "--help", nullptr, ValueKind::None, 0, 0, ForEvery, "show this help and exit"},
    {OptionId::Version, "--version", nullptr, ValueKind::None, 0, 0, ForEvery, "show the version and exit"},
};

struct KeyName {
  const char* name;
  uint32_t key;
};

// Names are matched exactly, case included. The list is repeated by hand in the help of --keys and
// in the message of ParseKeys, so a new key needs all three.
const KeyName KeyNames[] = {
    {"Space", KeySpace}, {"Tab", KeyTab}, {"F1", KeyF1}, {"F2", KeyF2}, {"F3", KeyF3}, {"F4", KeyF4},
    {"F5", KeyF5},       {"F6", KeyF6},   {"F7", KeyF7}, {"Home", KeyHome}, {"KP_Add", KeyAdd},
    {"KP_Subtract", KeySubtract},
};

bool StartsWith(const std::string& text, const char* start) { return text.compare(0, std::strlen(start), start) == 0; }

// Levenshtein distance kept in a single row: after round i, row[j] is the cost of turning the
// first i characters of `a` into the first j of `b`. Swapped letters count as two edits, so "sede"
// is 2 away from "seed", and "mod" is 1 away from "mode".
size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // Saved before the overwrite, because the next column needs this value of the previous round
      // as its diagonal.
      const size_t above = row[j];
      // The three candidates drop a[i - 1], insert b[j - 1], or replace one by the other, which is
      // free when they are equal.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The program's option nearest to `given` (dashes and value left out): one that starts with it, else the
// fewest edits when they are few; "" when nothing is near.
std::string NearestOption(const ProgramSpec& program, std::string given) {
  // For a name made of dashes alone the search returns npos, which erases the whole string and
  // leads to the empty return.
  given.erase(0, given.find_first_not_of('-'));
  if (given.empty()) return {};
  std::string best;
  // The comparison below is strict, so this admits up to 2 edits for names of at most 5 letters
  // and half the length for longer ones: "thred" may differ by 2, "thread" by 3.
  size_t bestDistance = std::max<size_t>(2, given.size() / 2) + 1;
  for (const OptionSpec& spec : Table) {
    if ((spec.programs & program.bit) == 0) continue;
    // Skips two dashes. For the one-dash "-s" this leaves an empty name, whose distance is the
    // length given, so it can be suggested just for one or two letters.
    const std::string name = spec.name + 2;
    // A prefix wins at once over closer spellings found earlier, and the first row in table order
    // is taken: in the renderer "--mo" suggests --model, not --mode.
    if (StartsWith(name, given.c_str())) return spec.name;
    const size_t distance = EditDistance(given, name);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = spec.name;
    }
  }
  return best;
}

// Runs of separators count as one, and leading or trailing ones vanish, so no part is ever empty.
// A caller that must refuse empty parts has to check the text first, as ParseModes does.
std::vector<std::string> Split(const std::string& text, const char* separators) {
  std::vector<std::string> parts;
  size_t at = 0;
  while ((at = text.find_first_not_of(separators, at)) != std::string::npos) {
    const size_t end = text.find_first_of(separators, at);
    parts.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    // May be npos after the last part; the next search from there also finds npos and ends the
    // loop.
    at = end;
  }
  return parts;
}

// Whole decimal numbers only: no sign, no spaces, no trailing characters.
uint32_t ParseNumber(const std::string& text, const OptionSpec& spec) {
  // Ten digits hold any 32-bit value and cannot overflow std::stoull. Leading zeros count towards
  // the ten, so an eleven-digit "00000000005" is refused.
  bool ok = !text.empty() && text.size() <= 10 && text.find_first_not_of("0123456789") == std::string::npos;
  // Converted only after the check, since std::stoull throws its own exception on text without
  // digits.
  const unsigned long long value = ok ? std::stoull(text) : 0;
  ok = ok && value >= spec.lo && value <= spec.hi;
  if (!ok) {
    throw UsageError{std::string(spec.name) + " takes a number from " + std::to_string(spec.lo) + " to " +
                     std::to_string(spec.hi) + ", not '" + text + "'"};
  }
  return static_cast<uint32_t>(value);
}

// The accepted words come from the same "4|8" string that the help shows, so the two can't
// disagree.
void ParseChoice(GivenOption& given) {
  const std::vector<std::string> words = Split(given.spec->value, "|");
  if (std::find(words.begin(), words.end(), given.text) == words.end()) {
    std::string listed;
    // Joins the words for the message: "4|8" reads "4 or 8", and three words would read "a, b or
    // c".
    for (size_t i = 0; i < words.size(); ++i) listed += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
    throw UsageError{std::string(given.spec->name) + " takes " + listed + ", not '" + given.text + "'"};
  }
  // A word that is not a number would give 0 here; such a choice has to be read from `text`.
  given.number = static_cast<uint32_t>(std::strtoul(given.text.c_str(), nullptr, 10));
}

// Keeps order and repeats, so "Space Space" yields two key presses. Blank text is accepted and
// leaves the list empty.
void ParseKeys(GivenOption& given) {
  for (const std::string& word : Split(given.text, " \t")) {
    const KeyName* found = std::find_if(std::begin(KeyNames), std::end(KeyNames),
                                        [&word](const KeyName& k) { return word == k.name; });
    if (found == std::end(KeyNames)) {
      throw UsageError{"unknown key '" + word + "' in " + given.spec->name +
                       " (known: Space Tab F1 ... F7 Home KP_Add KP_Subtract)"};
    }
    given.list.push_back(found->key);
  }
}

void ParseModes(GivenOption& given) {
  const std::string& text = given.text;
  // Split would silently drop the empty parts of "1,,2" or ",3", so misplaced commas are refused
  // before it runs.
  if (text.empty() || text.front() == ',' || text.back() == ',' || text.find(",,") != std::string::npos) {
    throw UsageError{std::string(given.spec->name) + " takes a comma-separated list of modes " +
                     std::to_string(given.spec->lo) + " to " + std::to_string(given.spec->hi) + ", not '" + text +
                     "'"};
  }
  for (const std::string& part : Split(text, ",")) given.list.push_back(ParseNumber(part, *given.spec));
}

// Fills the one field that belongs to the option's kind and leaves the others at their defaults; a
// flag has nothing to convert.
void ParseValue(GivenOption& given) {
  switch (given.spec->kind) {
    case ValueKind::None: break;
    case ValueKind::Number: given.number = ParseNumber(given.text, *given.spec); break;
    case ValueKind::Choice: ParseChoice(given); break;
    case ValueKind::Text:
      // Reached by "--out=" as well as by an empty argument after the name.
      if (given.text.empty()) throw UsageError{std::string("option '") + given.spec->name + "' needs a value"};
      break;
    case ValueKind::Keys: ParseKeys(given); break;
    case ValueKind::Modes: ParseModes(given); break;
    case ValueKind::Size:
      if (!ParseFrameSize(given.text.c_str(), given.size)) {
        throw UsageError{std::string(given.spec->name) + " takes WIDTHxHEIGHT, " + FrameSizeLimits() + ", not '" +
                         given.text + "'"};
      }
      break;
  }
}

// An option that belongs to another program is not found here, so it is reported as unknown.
const OptionSpec* FindSpec(const ProgramSpec& program, const std::string& name) {
  for (const OptionSpec& spec : Table) {
    if ((spec.programs & program.bit) != 0 && name == spec.name) return &spec;
  }
  return nullptr;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

}  // namespace

const std::vector<OptionSpec>& OptionTable() { return Table; }

// The pointer refers into `options` and is invalid once that vector grows.
const GivenOption* CommandLine::Find(OptionId id) const {
  for (const GivenOption& given : options) {
    if (given.spec->id == id) return &given;
  }
  return nullptr;
}

CommandLine ParseCommandLine(const ProgramSpec& program, int argc, const char* const* argv) {
  CommandLine line;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Without this check an empty argument would be taken as an operand.
    if (arg.empty()) throw UsageError{"an empty argument names nothing"};
    // Only the first "--" is the marker; a later one is an ordinary operand.
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
      continue;
    }
    // A lone "-" is looked up as an option here, and is an operand only after "--".
    if (optionsEnded || arg[0] != '-') {
      if (static_cast<int>(line.operands.size()) >= program.maxOperands) {
        throw UsageError{"unexpected argument " + Quoted(arg) +
                         (line.operands.empty() ? "" : " after " + Quoted(line.operands.back()))};
      }
      line.operands.push_back(arg);
      continue;
    }
    // Only names with two dashes split at '=', and at the first one: "--out=a=b.png" has the value
    // "a=b.png", while "-s=64" is looked up whole and is unknown.
    const size_t equals = StartsWith(arg, "--") ? arg.find('=') : std::string::npos;
    const std::string name = arg.substr(0, equals);
    const OptionSpec* spec = FindSpec(program, name);
    if (spec == nullptr) {
      const std::string nearest = NearestOption(program, name);
      throw UsageError{"unknown option " + Quoted(name) + (nearest.empty() ? "" : "; did you mean " + Quoted(nearest) + "?")};
    }
    GivenOption given{spec, {}, 0, {}, {}};
    if (spec->kind == ValueKind::None) {
      if (equals != std::string::npos) throw UsageError{"option " + Quoted(name) + " takes no value"};
    } else if (equals != std::string::npos) {
      given.text = arg.substr(equals + 1);
    } else if (i + 1 < argc && !StartsWith(argv[i + 1], "--")) {
      // Consumes the next argument, so the loop does not see it again. A single dash in front is
      // allowed, which lets "--out -" name stdout.
      given.text = argv[++i];
    } else {
      throw UsageError{"option " + Quoted(name) + " needs a value"};
    }
    // Checked before the value is parsed, so a repeat is reported as such even when its second
    // value is also bad. `earlier` is used before anything is appended to the options, while it is
    // still valid.
    if (const GivenOption* earlier = line.Find(spec->id)) {
      throw UsageError{name + " given twice" +
                       (spec->kind == ValueKind::None ? "" : " (" + Quoted(earlier->text) + " and " + Quoted(given.text) + ")") +
                       "; give it once"};
    }
    ParseValue(given);
    line.help = line.help || spec->id == OptionId::Help;
    line.version = line.version || spec->id == OptionId::Version;
    line.options.push_back(std::move(given));
  }
  // Tested after the loop, so a fault in another argument is reported first: "--help --bogus"
  // complains of the unknown option. With argc at 2 the request is the sole argument, so both
  // flags can't be set in a returned line.
  if ((line.help || line.version) && argc != 2) {
    throw UsageError{std::string(line.help ? "--help" : "--version") + " takes no other arguments"};
  }
  return line;
}

std::string UsageLine(const ProgramSpec& program, const UsageError& error) {
  return std::string(program.name) + ": " + error.message + " (see --help)\n";
}

std::string OptionsHelp(const ProgramSpec& program) {
  std::string out;
  for (const OptionSpec& spec : Table) {
    if ((spec.programs & program.bit) == 0) continue;
    std::string left = std::string("  ") + spec.name + (spec.value != nullptr ? std::string(" ") + spec.value : "");
    // Pads to the help column, or two spaces past a longer name: "  --mode N" has 10 characters
    // and grows to 22, "  --turntable-seconds S" has 23 and grows to 25. Continuation lines start
    // at 22 in both cases.
    left.resize(std::max(HelpColumn, left.size() + 2), ' ');
    out += left;
    for (const char* c = spec.help; *c != '\0'; ++c) {
      out += *c;
      if (*c == '\n') out.append(HelpColumn, ' ');
    }
    out += '\n';
  }
  return out;
}

bool AnswerHelpOrVersion(const ProgramSpec& program, const CommandLine& line, const std::string& help,
                         const std::string& versionDetail) {
  // Written with fputs, not as a printf format, because the option texts contain '%' sequences
  // such as "frame-%04d.png".
  if (line.help) std::fputs(help.c_str(), stdout);
  if (line.version) std::printf("%s %s (%s)\n", program.name, KalvorVersion, versionDetail.c_str());
  return line.help || line.version;
}

}  // namespace kalvor
