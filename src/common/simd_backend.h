// The instruction set the lane wrappers are built for, chosen at build time (KALVOR_SIMD in CMake):
//   sse2    x86's SSE2 instructions;
//   wasm    the same SSE2 source through the compiler's WebAssembly SIMD forms of it;
//   neon    the same SSE2 source through libsimde's NEON translation, with our own NEON forms where a
//           translation would be slow or inexact (the conversions);
//   scalar  plain C++, no intrinsics: any processor, and x86 on request.
// The build defines exactly one of KALVOR_SIMD_SSE2, _WASM, _NEON and _SCALAR; KalvorSimdBackEnd in
// common/version.h names it. Every form gives the bytes of x86's SSE2 form. Only the lane wrappers include
// this header (raster/detail/simd.h, maps/detail/map_lanes.h, pipeline/detail/byte_lanes.h); no other file
// names an intrinsic.
#pragma once

#if defined(KALVOR_SIMD_SCALAR)
#define KALVOR_SIMD_VECTOR 0
#elif defined(KALVOR_SIMD_WASM)
#define KALVOR_SIMD_VECTOR 1
#include <emmintrin.h>
#include <wasm_simd128.h>
#elif defined(KALVOR_SIMD_SSE2)
#define KALVOR_SIMD_VECTOR 1
#include <emmintrin.h>
#elif defined(KALVOR_SIMD_NEON)
#define KALVOR_SIMD_VECTOR 1
#define SIMDE_ENABLE_NATIVE_ALIASES
#include <arm_neon.h>
#include <simde/x86/sse2.h>
#else
#error "no lane back end chosen: the build defines KALVOR_SIMD_SSE2, _NEON, _WASM or _SCALAR"
#endif
