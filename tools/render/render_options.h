// The command line of the headless renderer: its options from the shell's table, what they mean together and
// the help text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pipeline/render_modes.h"
#include "raster/raster_types.h"
#include "scene/mesh_store.h"
#include "shell/command_line.h"

namespace kalvor::render {

constexpr int ExitModel = 1;
constexpr int ExitWrite = 1;
constexpr int ExitUsage = 2;

struct Options {
  std::string model;
  int capacity = 0;  // vertices and faces a model keeps; 0 for its format's own
  int mode = -1;                   // the start mode by number; -1: the viewer's
  std::vector<uint32_t> keys;
  bool fixedSeed = false;
  uint16_t seed = 0;
  uint32_t frames = 1;
  int span = 0;  // 0: the widest the processor runs
  int mapLanes = 0;  // the mapped triangles of modes 4, 6, 7 and 8' lanes; 0: the widest the processor runs
  int threads = 0;  // 0: every processor the program may run on
  FrameSize size;   // the frame's width and height
  std::string out, raw, depth, maps, mesh;
  bool alpha = false;  // --out as RGBA, transparent where the mode wrote no depth
  bool bench = false;
  std::vector<RenderMode> benchModes;  // every mode when none is given
  uint32_t benchFrames = 256;
  // The turntable: one turn as an animated WebP and/or numbered PNG files.
  std::string turntable, framesOut;
  uint32_t turntableFrames = 256;   // a divisor of 256
  uint32_t turntableSeconds = 8;
  uint32_t quality = 80;
  bool lossless = false;
  bool Turntable() const { return !turntable.empty() || !framesOut.empty(); }
};

extern const ProgramSpec Program;

// Fills `options` from the command line and checks them as a whole, before any file is read; throws
// UsageError. Returns false when --help or --version has been answered on stdout.
bool ParseOptions(int argc, char** argv, Options& options);

}  // namespace kalvor::render
