#include "scene/tex_coords.h"

namespace kalvor {

void BuildTexCoords(Mesh&, uint8_t) {}

}  // namespace kalvor
