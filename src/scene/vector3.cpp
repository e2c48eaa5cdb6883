#include "scene/vector3.h"

namespace kalvor {

void Difference3(Float3&, const Float3&, const Float3&) {}
void Cross3(Float3&, const Float3&, const Float3&) {}
void Normalize3(Float3&) {}
double Dot3(const Float3&, const Float3&) { return 0.0; }

}  // namespace kalvor
