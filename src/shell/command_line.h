// The command line of every program: one table of options (each option's name, value, range and help line,
// and the programs that take it), one parser with one set of messages and one rule for repeats, and the
// options part of each program's --help. A new option is one row of the table (and its identifier); a new
// kind of value is one enumerator and one case of the parser.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "raster/raster_types.h"

namespace kalvor {

// The programs an option belongs to, as bits.
enum ProgramBits : unsigned {
  ForViewer = 1u << 0,  // kalvor, kalvor_avx and kalvor_sse2
  ForRender = 1u << 1,  // kalvor_render
  ForThumbnailer = 1u << 2,  // kalvor-thumbnailer
};

enum class OptionId {
  Model, Capacity, Mode, Keys, Seed, Frames, Span, MapLanes, Threads, Size, Info, Out, Alpha, Raw, Depth, Maps, Mesh, Bench,
  BenchModes, BenchFrames, Turntable, TurntableFrames, TurntableSeconds, Quality, Lossless, FramesOut, ThumbnailSize,
  Help,
  Version,
};

enum class ValueKind {
  None,    // a flag: --info
  Number,  // a whole decimal number from lo to hi
  Choice,  // one of the words of `value`, separated by '|': --span 4|8
  Text,    // any text that is not empty: a path
  Keys,    // key names separated by spaces: "Space F2 Tab"
  Modes,   // mode numbers from lo to hi separated by commas: 13,0,4
  Size,    // a frame size, WIDTHxHEIGHT within the frame's limits: 640x360
};

struct OptionSpec {
  OptionId id;
  const char* name;   // with its dashes: "--mode"
  const char* value;  // the value as the help names it ("N", "PATH"); nullptr for a flag
  ValueKind kind;
  uint32_t lo, hi;    // the range of Number and Modes
  unsigned programs;  // ProgramBits
  const char* help;   // the help text; '\n' starts a continuation line
};

// Every option of every program, in the order the help lists them. An option that means the same in two
// programs but needs other words in their help has a row for each.
const std::vector<OptionSpec>& OptionTable();

// What the parser needs to know of a program.
struct ProgramSpec {
  const char* name;    // the start of every message: "kalvor_render"
  unsigned bit;        // its ProgramBits
  int maxOperands;     // arguments that are not options (the viewer's model): at most this many
};

// A usage error: the program prints it as one line on stderr (UsageLine) and exits 2.
struct UsageError {
  std::string message;
};

// One option as given, its value checked and converted by its kind.
struct GivenOption {
  const OptionSpec* spec;
  std::string text;              // the value as given ("" for a flag)
  uint32_t number = 0;           // Number, and Choice as a number when its words are numbers
  std::vector<uint32_t> list;    // Keys (virtual keys) and Modes (mode numbers)
  FrameSize size;                // Size
};

struct CommandLine {
  std::vector<GivenOption> options;   // in the order given; each option once at most
  std::vector<std::string> operands;  // what is not an option, in order
  bool help = false, version = false; // --help or --version, given alone

  const GivenOption* Find(OptionId id) const;  // nullptr when not given
};

// Reads argv as `program` takes it; throws UsageError for the first fault, before any file is read or any
// window is opened. The rules: "--name value" or "--name=value"; a value that starts with "--" is taken only
// after '='; "--" ends the options; every option once at most; --help and --version alone.
CommandLine ParseCommandLine(const ProgramSpec& program, int argc, const char* const* argv);

// "PROGRAM: MESSAGE (see --help)": a usage error's one line, newline included.
std::string UsageLine(const ProgramSpec& program, const UsageError& error);

// The options of `program` as its --help lists them, one per line, the help texts in one column.
std::string OptionsHelp(const ProgramSpec& program);

// Answers --help (prints `help`) or --version ("PROGRAM VERSION (DETAIL)": the detail names what this build
// and processor run) on stdout; false when neither was asked for.
bool AnswerHelpOrVersion(const ProgramSpec& program, const CommandLine& line, const std::string& help,
                         const std::string& versionDetail);

}  // namespace kalvor
