#include "maps/texture_bump_maps.h"

namespace kalvor {

void BuildStripeTexture(uint32_t*) {}
void BuildLineArtTexture(uint32_t*) {}
void BuildBumpMap(uint8_t, const uint32_t*, RandomState&, uint8_t*) {}

}  // namespace kalvor
