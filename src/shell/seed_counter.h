// The fast counter that seeds new random lights.
#pragma once

#include <cstdint>

namespace kalvor {

uint16_t ReadSeedCounter();  // low 16 bits of the time-stamp counter (or another fast counter)

}  // namespace kalvor
