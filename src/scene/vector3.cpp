#include "scene/vector3.h"

#include <cmath>

namespace kalvor {

// Every operation widens its inputs to double and rounds to float only when it stores a component.

void Difference3(Float3& out, const Float3& a, const Float3& b) {
  out.x = static_cast<float>(static_cast<double>(a.x) - static_cast<double>(b.x));
  out.y = static_cast<float>(static_cast<double>(a.y) - static_cast<double>(b.y));
  out.z = static_cast<float>(static_cast<double>(a.z) - static_cast<double>(b.z));
}

void Cross3(Float3& out, const Float3& u, const Float3& v) {
  const double ux = u.x, uy = u.y, uz = u.z;
  const double vx = v.x, vy = v.y, vz = v.z;
  out.x = static_cast<float>(uy * vz - uz * vy);
  out.y = static_cast<float>(uz * vx - ux * vz);
  out.z = static_cast<float>(ux * vy - uy * vx);
}

void Normalize3(Float3& v) {
  const double x = v.x, y = v.y, z = v.z;
  const double len = std::sqrt(x * x + (y * y + z * z));
  if (len == 0.0 || std::isnan(len)) {
    // Zero stays zero without a division; a NaN component spreads to all three.
    v.x = v.y = v.z = static_cast<float>(len);
    return;
  }
  v.x = static_cast<float>(x / len);
  v.y = static_cast<float>(y / len);
  v.z = static_cast<float>(z / len);
}

double Dot3(const Float3& u, const Float3& v) {
  const double xx = static_cast<double>(u.x) * v.x;
  const double yy = static_cast<double>(u.y) * v.y;
  const double zz = static_cast<double>(u.z) * v.z;
  return xx + (yy + zz);
}

}  // namespace kalvor
