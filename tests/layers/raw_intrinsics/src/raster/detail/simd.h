// The wrappers themselves may name intrinsics.
#pragma once
#include <emmintrin.h>
inline __m128i Add(__m128i a, __m128i b) { return _mm_add_epi32(a, b); }
