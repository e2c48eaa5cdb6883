/*
 * Reads a fast-running counter and keeps its low 16 bits, so the result wraps to 0 after 65535.
 */
#include "shell/seed_counter.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#else
#include <chrono>
#endif

namespace kalvor {

uint16_t ReadSeedCounter() {
#if defined(__x86_64__) || defined(__i386__)
  return static_cast<uint16_t>(__rdtsc());
#else
  return static_cast<uint16_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

}  // namespace kalvor
