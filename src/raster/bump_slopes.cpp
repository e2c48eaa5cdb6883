#include "raster/bump_slopes.h"

#include "raster/detail/bump_rules.h"

namespace kalvor {

void BuildBumpSlopes(const uint8_t* bumpMap, uint32_t* bumpSlopes) {
  constexpr uint32_t side = mapped::MapSide, last = BumpSlopeWords - mapped::MapSide;
  // Only rows 0 and 511 reach around the map; the rows between read every neighbour at its plain offset.
  for (uint32_t i = 0; i < side; ++i) bumpSlopes[i] = bump::PackSlope(bump::SlopeAt(i, bumpMap));
  for (uint32_t i = side; i < last; ++i) bumpSlopes[i] = bump::PackSlope(bump::InnerSlopeAt(bumpMap + i));
  for (uint32_t i = last; i < BumpSlopeWords; ++i) bumpSlopes[i] = bump::PackSlope(bump::SlopeAt(i, bumpMap));
}

}  // namespace kalvor
