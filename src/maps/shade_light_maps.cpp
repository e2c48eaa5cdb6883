#include "maps/shade_light_maps.h"

namespace kalvor {

uint32_t ShadeLight(const LightRecord&, double) { return 0; }
void BuildShadeMap(const Lights&, uint32_t*) {}
void BuildLightMap(const Lights&, uint32_t*) {}

}  // namespace kalvor
