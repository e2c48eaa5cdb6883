// A tool with NEON of its own and a processor test: caught.
#include <arm_neon.h>

int32x4_t Sum(int32x4_t a, int32x4_t b) { return vaddq_s32(a, b); }
bool Wide() { return __builtin_cpu_supports("avx"); }
