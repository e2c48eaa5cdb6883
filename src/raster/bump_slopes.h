// The slope table of a BumpMap: what the bump look-up reads around each element, worked out once per map.
//
// Word i holds h = left - right and w = up - down of BumpMap element i, its neighbours wrapping over the whole
// map (column 0 borrows column 511 of the row above, row 0 borrows row 511): h in bits 0-15 and w in bits
// 16-31, each a signed 16-bit value (-255 .. 255). The bump-mapped triangles (modes 4 and 8) read one word per
// pixel from it in place of four heights; it must be rebuilt whenever the BumpMap changes.
#pragma once

#include <cstdint>

namespace kalvor {

constexpr int BumpSlopeWords = 512 * 512;

// Fills bumpSlopes[0 .. BumpSlopeWords - 1] from the 512 x 512 heights of bumpMap.
void BuildBumpSlopes(const uint8_t* bumpMap, uint32_t* bumpSlopes);

}  // namespace kalvor
