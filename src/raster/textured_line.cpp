#include "raster/textured_line.h"

namespace kalvor {

void DrawTexturedLine(const TexturedLineEnd&, const TexturedLineEnd&, const uint32_t*, const RasterTarget&) {}

}  // namespace kalvor
