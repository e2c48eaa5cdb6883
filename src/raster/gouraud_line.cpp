#include "raster/gouraud_line.h"

namespace kalvor {

void DrawGouraudLine(const GouraudLineEnd&, const GouraudLineEnd&, const RasterTarget&) {}

}  // namespace kalvor
