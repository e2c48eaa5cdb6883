// Everything the program keeps for its whole life, in one place.
#pragma once

#include <cstdint>
#include <string>

#include "maps/lights.h"
#include "maps/surface_maps.h"
#include "pipeline/face_dispatch.h"
#include "pipeline/frame_renderer.h"
#include "pipeline/render_targets.h"
#include "pipeline/view_state.h"
#include "scene/mesh_reader_3ds.h"
#include "scene/mesh_store.h"

namespace kalvor {

// The values of the program's state: all of it but the renderer that draws it (`view`, a ViewState, is only
// the key-set settings a frame is drawn with).
struct ViewerValues {
  ViewState view;
  uint32_t frameCounter = 0;
  Mesh mesh;
  Lights lights = InitialLights;
  RandomState random = 0;
  SurfaceMaps maps;
  RenderTargets targets;
  RasterOptions raster;
  ModelImage image;           // the loaded model's file
  std::string modelPath;      // the loaded file, as it was named
  MeshReadReport meshReport;  // what the last read of the loaded model found
  const char* programName = "kalvor";  // the first word of every line on stderr
  bool info = false;                   // the info line is shown
  std::string notice;                  // the last screenshot's outcome, for the info line
  bool frameHidden = false;            // the window is too small for a frame: none is drawn until it grows
  bool fixedSeed = false;  // headless runs: every Tab seeds with `seed`
  uint16_t seed = 0;
};

// Move-only, as its renderer is (a copy would start threads): what needs a copy copies the ViewerValues into a
// state of its own.
struct ViewerState : ViewerValues {
  FrameRenderer renderer;
};

}  // namespace kalvor
