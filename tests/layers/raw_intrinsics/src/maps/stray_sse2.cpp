// A map builder that went past its wrappers: caught.
#include <emmintrin.h>

__m128i Twice(__m128i a) { return _mm_add_epi32(a, a); }
