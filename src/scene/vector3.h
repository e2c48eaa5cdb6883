// Float3 helpers shared by the normal builders and the light code.
// Arithmetic is done in double and rounded to single only where a component is stored.
#pragma once

#include "scene/mesh_store.h"

namespace kalvor {

void Difference3(Float3& out, const Float3& a, const Float3& b);  // out = a - b
void Cross3(Float3& out, const Float3& u, const Float3& v);       // out = u x v; out must not overlap u or v
void Normalize3(Float3& v);                                       // zero or NaN length: every component = length
double Dot3(const Float3& u, const Float3& v);                    // u.x*v.x + (u.y*v.y + u.z*v.z), unrounded

}  // namespace kalvor
