#include "maps/lights.h"

namespace kalvor {

const Lights InitialLights = {};
void NormalizeLights(Lights&) {}
int32_t RandomInRange(RandomState&, int16_t lo, int16_t) { return lo; }
void RandomizeLights(Lights&, RandomState&, uint16_t) {}

}  // namespace kalvor
