#include "shell/startup.h"

#include "maps/shade_light_maps.h"
#include "maps/texture_bump_maps.h"
#include "scene/normals_fitting.h"
#include "scene/tex_coords.h"

namespace kalvor {

void RunStartupSequence(ViewerState& state) {
  state.view.scale = 337.0f;
  Read3dsMesh(state.image, state.mesh);
  FitToUnitBox(state.mesh.VertexCount, state.mesh.Vertices);
  BuildFaceNormals(state.mesh);
  BuildVertexNormals(state.mesh);
  NormalizeLights(state.lights);
  BuildLightMap(state.lights, state.maps.LightMap);
  BuildShadeMap(state.lights, state.maps.ShadeMap);
  // The initial bump source is noise, so the texture map made below is not read yet.
  BuildBumpMap(state.view.bumpSource, state.maps.TextureMap, state.random, state.maps.BumpMap);
  BuildTexCoords(state.mesh, state.view.texMapping);
  BuildStripeTexture(state.maps.TextureMap);
}

}  // namespace kalvor
