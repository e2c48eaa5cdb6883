// libFuzzer target: the input bytes are a model file image. It goes through the model source (the reader the
// content picks, of every format), the store's rule, fitting, normals and texture coordinates, then a few frames
// are drawn in modes and at zoom levels picked from the input's last bytes. Invariants the rest of the system relies on abort the run when broken.
//
// The maps, the targets and the two mesh stores are allocated once, each block on its own, so that a write
// leaving one of them hits a redzone instead of a neighbouring array.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "maps/lights.h"
#include "maps/shade_light_maps.h"
#include "maps/surface_maps.h"
#include "maps/texture_bump_maps.h"
#include "pipeline/frame_renderer.h"
#include "pipeline/render_targets.h"
#include "pipeline/view_state.h"
#include "raster/span_choice.h"
#include "scene/mesh_store.h"
#include "scene/model_source.h"
#include "scene/normals_fitting.h"
#include "scene/tex_coords.h"

namespace kalvor {
namespace {

constexpr uint32_t DrawnFaces = 256;

struct FuzzState {
  std::unique_ptr<Mesh> mesh = std::make_unique<Mesh>();
  std::unique_ptr<Mesh> again = std::make_unique<Mesh>();  // a second read of the same image
  std::unique_ptr<SurfaceMaps> maps = std::make_unique<SurfaceMaps>();
  std::unique_ptr<RenderTargets> targets = std::make_unique<RenderTargets>();
  std::unique_ptr<FrameRenderer> renderer = std::make_unique<FrameRenderer>();
  std::vector<uint8_t> snapshot;
  bool hasAvx = WideSpanAvailable();
};

FuzzState& State() {
  static FuzzState* state = [] {
    auto* s = new FuzzState;
    // The maps of a fresh start; a model never changes them.
    Lights lights = InitialLights;
    RandomState random = 0;
    NormalizeLights(lights);
    BuildLightMap(lights, s->maps->LightMap);
    BuildShadeMap(lights, s->maps->ShadeMap);
    BuildBumpMap(BumpSource::Noise, s->maps->TextureMap, random, s->maps->BumpMap, s->maps->BumpSlopes);
    BuildStripeTexture(s->maps->TextureMap);
    return s;
  }();
  return *state;
}

[[noreturn]] void Violation(const char* what, long a, long b) {
  std::fprintf(stderr, "invariant broken: %s (%ld, %ld)\n", what, a, b);
  std::abort();
}

void Require(bool ok, const char* what, long a = 0, long b = 0) {
  if (!ok) Violation(what, a, b);
}

// What the reader promises about the store, whatever the file holds.
void CheckStore(const Mesh& mesh, const MeshReadReport& report, const char* stage) {
  Require(mesh.VertexCount <= report.capacity, stage, mesh.VertexCount, report.capacity);
  Require(mesh.FaceCount <= report.capacity, stage, mesh.FaceCount, report.capacity);
  Require(mesh.VertexCount <= report.verticesFound, stage, mesh.VertexCount, report.verticesFound);
  Require(mesh.FaceCount <= report.facesFound, stage, mesh.FaceCount, report.facesFound);
  Require(mesh.VertexRoom() == mesh.VertexCount && mesh.FaceRoom() == mesh.FaceCount, "store sized to the model",
          mesh.VertexRoom(), mesh.FaceRoom());
  for (uint32_t f = 0; f < mesh.FaceCount; ++f) {
    const FaceIndices& face = mesh.Faces[f];
    const uint32_t worst = std::max(face.a, std::max(face.b, face.c));
    Require(worst < mesh.VertexCount, "face index below VertexCount", f, worst);
  }
  Require(FaceListEndWord(mesh, mesh.FaceCount) == ListEnd, "ListEnd after the last face", mesh.FaceCount);
  // ListEnd follows the vertices whenever a vertex list was read, which a non-zero count implies.
  if (mesh.VertexCount > 0) {
    Require(VertexListEndWord(mesh, mesh.VertexCount) == ListEnd, "ListEnd after the last vertex", mesh.VertexCount);
  }
}

bool SameStore(const Mesh& a, const Mesh& b) {
  return a.VertexCount == b.VertexCount && a.FaceCount == b.FaceCount &&
         std::memcmp(a.Vertices.data(), b.Vertices.data(), sizeof(Float3) * a.VertexCount) == 0 &&
         std::memcmp(a.Faces.data(), b.Faces.data(), sizeof(FaceIndices) * a.FaceCount) == 0;
}

// The parts of the store that drawing must leave alone, end words included.
void TakeSnapshot(const Mesh& mesh, std::vector<uint8_t>& out) {
  const size_t vertexBytes = sizeof(Float3) * mesh.VertexCount + 4;
  const size_t faceBytes = sizeof(FaceIndices) * mesh.FaceCount + 4;
  const size_t normalBytes = sizeof(Float3) * mesh.VertexCount;
  const size_t texBytes = sizeof(uint32_t) * mesh.VertexCount;
  out.clear();
  // An empty store's normal and texture arrays have no storage at all.
  auto append = [&out](const void* from, size_t bytes) {
    if (bytes > 0) out.insert(out.end(), static_cast<const uint8_t*>(from), static_cast<const uint8_t*>(from) + bytes);
  };
  append(mesh.Vertices.data(), vertexBytes);
  append(mesh.Faces.data(), faceBytes);
  append(mesh.VertexNormals.data(), normalBytes);
  append(mesh.TexCoords.data(), texBytes);
}

// Zoom as the key commands do it: one float product per press.
float ZoomedScale(int presses) {
  float scale = 337.0f;
  const float factor = presses > 0 ? 1.2f : 0.8f;
  for (int i = 0; i < std::abs(presses); ++i) scale = static_cast<float>(static_cast<double>(scale) * factor);
  return scale;
}

// Render controls from the last three bytes (zero when the input is shorter): they stay part of the image too,
// so real files keep their structure.
struct Controls {
  RenderMode modes[2];
  int zoomPresses;
  uint32_t frameCounter;
  TexMapping texMapping;
  bool trail;
  bool wideSpan;
};

Controls ControlsOf(const uint8_t* data, size_t size) {
  uint8_t c[3] = {0, 0, 0};
  if (size >= 3) std::memcpy(c, data + size - 3, 3);
  Controls out;
  out.modes[0] = ModeAt(c[0] % ModeCount);
  out.modes[1] = ModeAt((ModeIndex(out.modes[0]) + 1 + c[0] / ModeCount) % ModeCount);
  out.zoomPresses = static_cast<int>(c[1] % 81) - 40;  // -40 .. 40 presses of F4 / F3
  out.frameCounter = c[2] & 0xFF;
  out.texMapping = (c[1] / 81) & 1 ? TexMapping::Spherical : TexMapping::Planar;
  out.trail = (c[1] / 162) & 1;
  out.wideSpan = c[0] >= 196;
  return out;
}

}  // namespace
}  // namespace kalvor

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kalvor::State();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kalvor;
  if (size > UINT32_MAX) return -1;
  FuzzState& s = State();
  Mesh& mesh = *s.mesh;

  // The name breaks ties between forms the content allows; the input's first byte picks one.
  static const char* const names[] = {"fuzz.3ds", "fuzz.stl", "fuzz.obj", "fuzz.ply", "fuzz.gltf", "fuzz.glb", "fuzz"};
  const std::string name = names[size == 0 ? 0 : data[0] % 7];
  const ModelSourceOptions source;  // no sibling files: every external buffer is missing
  MeshGeometry geometry;
  MeshReadReport report;
  ModelReadError error;
  if (!ReadModel(data, size, name, source, geometry, report, error)) {
    Require(!error.cause.empty(), "a refused file names its cause");
    return 0;
  }
  AssignGeometry(mesh, geometry);
  CheckStore(mesh, report, "store limits after the read");
  MeshGeometry again;
  MeshReadReport againReport;
  Require(ReadModel(data, size, name, source, again, againReport, error), "second read of one image refused");
  AssignGeometry(*s.again, again);
  Require(SameStore(mesh, *s.again), "second read of one image differs", mesh.VertexCount, s.again->VertexCount);

  const Controls controls = ControlsOf(data, size);
  FitToUnitBox(mesh.VertexCount, mesh.Vertices.data());
  BuildFaceNormals(mesh);
  BuildVertexNormals(mesh);
  BuildTexCoords(mesh, controls.texMapping);
  CheckStore(mesh, report, "store after fitting, normals and texture coordinates");
  Require(std::memcmp(mesh.Faces.data(), s.again->Faces.data(), sizeof(FaceIndices) * mesh.FaceCount) == 0,
          "derived-array builders changed the faces");
  TakeSnapshot(mesh, s.snapshot);

  RasterOptions options;
  if (controls.wideSpan && s.hasAvx) options.floatDepthSpan = FloatDepthFillOf(8);
  if (controls.wideSpan && WideMapSpansAvailable()) MappedTrianglesOf(8).GiveTo(options);
  ViewState view;
  view.scale = ZoomedScale(controls.zoomPresses);
  view.trail = controls.trail;
  // Drawing cost grows with faces times covered area; the first faces stand for the rest, so a frame draws at
  // most DrawnFaces of them (every vertex is still rotated).
  const uint32_t faceCount = mesh.FaceCount;
  mesh.FaceCount = std::min(faceCount, DrawnFaces);
  for (int frame = 0; frame < 2; ++frame) {
    view.mode = controls.modes[frame];
    s.renderer->Render(view, (controls.frameCounter + 64u * frame) % 256u, mesh, *s.maps, *s.targets, options);
  }
  mesh.FaceCount = faceCount;
  std::vector<uint8_t> after;
  TakeSnapshot(mesh, after);
  Require(after == s.snapshot, "drawing changed the mesh store");
  return 0;
}
