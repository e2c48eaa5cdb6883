#include "shell/startup.h"

#include "maps/shade_light_maps.h"
#include "maps/texture_bump_maps.h"
#include "scene/builtin_objects.h"
#include "scene/large_array.h"
#include "scene/normals_fitting.h"
#include "scene/tex_coords.h"

namespace kalvor {

void RunStartupSequence(ViewerState& state) {
  state.view.scale = StartScaleFor(state.targets.Size().height);
  RebuildMesh(state, ShownObject::LoadedModel);
  NormalizeLights(state.lights);
  BuildLightMap(state.lights, state.maps.LightMap);
  BuildShadeMap(state.lights, state.maps.ShadeMap);
  // The initial bump source is noise, so the texture map made below is not read yet.
  BuildBumpMap(state.view.bumpSource, state.maps.TextureMap, state.random, state.maps.BumpMap, state.maps.BumpSlopes);
  BuildStripeTexture(state.maps.TextureMap);
}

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
  BuildNormals(state.mesh);
  BuildTexCoords(state.mesh, state.view.texMapping);
  // The read's file image and weld table have served as the store's new arrays; what is left goes back.
  ReleaseFreedLargeBlocks();
}

}  // namespace kalvor
