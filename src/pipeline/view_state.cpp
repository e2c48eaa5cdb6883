/*
 * Holds the display names of the render modes as one unbroken run of characters, with no
 * separators or pointers.
 */
#include "pipeline/view_state.h"

namespace kalvor {

// Each literal is padded to 36 characters, so name k starts at 36 * k ("Gouraud Shading" at 72); a
// lost space shifts all later names and still compiles.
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
