/*
 * Holds the mode labels' text and checks ModeTable at compile time, so a misordered or
 * inconsistent table stops the build.
 */
#include "pipeline/render_modes.h"

namespace kalvor {

namespace {

constexpr bool TableFollowsTheModeOrder() {
  for (int i = 0; i < ModeCount; ++i) {
    // TraitsOf indexes by mode, so a swapped row would give a mode another's traits; a forgotten
    // row leaves a zeroed last one, whose mode 0 fails against index 13.
    if (ModeIndex(ModeTable[i].mode) != i) return false;
  }
  return true;
}
static_assert(TableFollowsTheModeOrder(), "ModeTable rows must follow the order of RenderMode");
// Every value a mode reads comes from the rotated normals.
constexpr bool ReadsNeedNormals() {
  for (const ModeTraits& t : ModeTable) {
    if ((t.readsEnvCoords || t.readsShadeColours || t.readsFlatColours) && !t.readsNormals) return false;
  }
  return true;
}
static_assert(ReadsNeedNormals(), "a mode that reads EnvCoords or colours reads the normals");

}  // namespace

// The pieces join into one string, where ModeLabel finds mode 3 at 3 x 36 = 108; a label one space
// short still compiles but shifts every later one.
const char ModeNames[ModeCount * ModeNameLength + 1] =
    "Nodes of object                     "
    "Flat Shading                        "
    "Gouraud Shading                     "
    "Spherical Environment Mapping       "
    "Bump Mapping                        "
    "Texture Maping                      "
    "Gouraud Shading and Texture Mapping "
    "Double Texture Mapping              "
    "Bump and Texture Mapping Pararell   "
    "Gouraud Shaded Line                 "
    "Flat Shading with Float zBuffer     "
    "Textured Line - Env. Mapping        "
    "Textured Line                       "
    "Simple line without z coord. interp.";

}  // namespace kalvor
