// The pipeline reaching into a header private to the rasterizers.
#include "raster/detail/simd.h"
#include "pipeline/frame.h"
