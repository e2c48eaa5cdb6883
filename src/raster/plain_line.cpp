#include "raster/plain_line.h"

namespace kalvor {

void DrawPlainRun(const LineTarget&, int32_t, int32_t, int32_t) {}
void DrawPlainLine(const LineTarget&, int32_t, int32_t, int32_t, int32_t) {}

}  // namespace kalvor
