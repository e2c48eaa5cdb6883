// The processor's hint for a spin-wait loop (it changes no result, only how a waiting thread shares its
// core): pause on x86, yield on ARM64, nothing elsewhere.
#pragma once

namespace kalvor {

inline void SpinPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  __asm__ __volatile__("yield");
#endif
}

}  // namespace kalvor
