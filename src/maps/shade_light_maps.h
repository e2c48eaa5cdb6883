// The shade map (colour per viewer-facing normal) and the light map (one spot per light).
#pragma once

#include <cstdint>

#include "maps/lights.h"

namespace kalvor {

uint32_t ShadeLight(const LightRecord& light, double t);
void BuildShadeMap(const Lights& lights, uint32_t* shadeMap);
void BuildLightMap(const Lights& lights, uint32_t* lightMap);

}  // namespace kalvor
