#include "shell/startup.h"

#include <functional>

#include "maps/shade_light_maps.h"
#include "maps/texture_bump_maps.h"
#include "scene/builtin_objects.h"
#include "scene/large_array.h"
#include "scene/normals_fitting.h"
#include "scene/part_runner.h"
#include "scene/tex_coords.h"

namespace kalvor {

namespace {

// Start-up work in parts on the frame's threads (FrameRenderer::RunItems): every value is computed as on one
// thread, only by whom differs. In the WebAssembly module the start-up and the keys run on the page's main thread,
// which must not wait for workers: there the parts run in turn.
void RunOnFrameThreads(ViewerState& state, const int (&items)[PhasedWork::MaxPhases], const FrameRenderer::ItemFn& part) {
#ifdef __EMSCRIPTEN__
  (void)state;
  FrameRenderer inTurn;  // one thread: the parts in order
  inTurn.RunItems(items, part);
#else
  state.renderer.RunItems(items, part);
#endif
}

// The parts of the mesh's builders.
PartRunner OnFrameThreads(ViewerState& state) {
#ifdef __EMSCRIPTEN__
  const int participants = 1;  // in turn, as above
#else
  const int participants = state.renderer.Threads();
#endif
  return PartRunner(
      [&state](int parts, const PartRunner::Work& work) {
        const int items[PhasedWork::MaxPhases] = {parts, 0, 0};
        RunOnFrameThreads(state, items, [&work](int, int item) { work(item); });
      },
      participants);
}

// The shade and light maps of state.lights in parts, with `alongside` (if any) as one more part of the first step.
void BakeLightMaps(ViewerState& state, const std::function<void()>& alongside) {
  LightMapsBake bake(state.lights);
  constexpr int Parts = LightMapsBake::Parts;
  const int extra = alongside ? 1 : 0;
  const int items[PhasedWork::MaxPhases] = {extra + 2 * Parts, Parts, 0};
  const FrameRenderer::ItemFn part = [&](int phase, int item) {
    if (phase == 1) {
      bake.LightRows(state.maps.LightMap, item);
    } else if (item < extra) {
      alongside();
    } else if (item < extra + Parts) {
      bake.SpotColours(item - extra);
    } else {
      bake.ShadeRows(state.maps.ShadeMap, item - extra - Parts);
    }
  };
  RunOnFrameThreads(state, items, part);
}

}  // namespace

void RunStartupSequence(ViewerState& state) {
  state.view.scale = StartScaleFor(state.targets.Size().height);
  RebuildMesh(state, ShownObject::LoadedModel);
  NormalizeLights(state.lights);
  // The bump map and the texture, the longest part, go first, beside the parts of the light-dependent maps. The
  // initial bump source is noise, so the texture map made after it is not read yet.
  BakeLightMaps(state, [&state] {
    BuildBumpMap(state.view.bumpSource, state.maps.TextureMap, state.random, state.maps.BumpMap,
                 state.maps.BumpSlopes);
    BuildStripeTexture(state.maps.TextureMap);
  });
}

void BuildLightMaps(ViewerState& state) { BakeLightMaps(state, nullptr); }

void RebuildMesh(ViewerState& state, ShownObject object) {
  switch (object) {
    case ShownObject::Heart:
      LoadHeartObject(state.mesh);
      break;
    case ShownObject::Tetrahedron:
      LoadTetrahedron(state.mesh);
      break;
    case ShownObject::LoadedModel:
      AssignGeometry(state.mesh, state.model);
      break;
  }
  FitToUnitBox(state.mesh.VertexCount, state.mesh.Vertices.data());
  const PartRunner run = OnFrameThreads(state);
  BuildNormals(state.mesh, run);
  BuildTexCoords(state.mesh, state.view.texMapping, run);
  // The read's file image and weld table have served as the store's new arrays; what is left goes back.
  ReleaseFreedLargeBlocks();
}

}  // namespace kalvor
