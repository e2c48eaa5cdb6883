// Names in comments and strings are not code: _mm_cvtps_epi32, vcvtnq_s32_f32, wasm_i32x4_mul, __m128d.
/* Nor here: _mm256_add_ps and #include <immintrin.h> */
const char* const Forms = "_mm_cvttpd_epi32 and vmovn_s64";
int Plain(int a) { return a + 1; }
