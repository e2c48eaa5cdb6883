// The rows of a frame in bands of a fixed height, band j holding rows j x height .. (j + 1) x height - 1. The
// clears give band j to item j mod n of their phase (ForEachBand); the faces, points included, are drawn band by
// band, every band by one participant with the faces in face order, so each pixel sees the faces in the order
// one thread draws them.
#pragma once

#include <algorithm>
#include <cstdint>

#include "raster/raster_types.h"

namespace kalvor {

struct RowBands {
  int height;        // rows per band, 1 .. frameRows
  int participants;  // 1 ..
  int frameRows = DefaultFrameHeight;  // rows of the frame

  int Count() const { return (frameRows + height - 1) / height; }
  RowBand Band(int j) const { return {j * height, std::min((j + 1) * height, frameRows)}; }
  // The first band of `participant` that ends below row y (y >= 0); Count() or more when there is none.
  int FirstBandFrom(int participant, int32_t y) const {
    const int j = y / height;
    const int k = j - j % participants + participant;
    return k < j ? k + participants : k;
  }
  // Calls draw(band) for every band of `participant` that holds a row of top .. bottom (inclusive), top first.
  template <class DrawFn>
  void ForEachBand(int participant, int32_t top, int32_t bottom, DrawFn&& draw) const {
    if (bottom < 0 || top > frameRows - 1) return;
    for (int j = FirstBandFrom(participant, std::max(top, 0)); j < Count() && j * height <= bottom; j += participants) {
      draw(Band(j));
    }
  }
};

// Item range [begin, end) of participant p when `count` items are split evenly between `participants`.
struct ItemRange {
  int begin, end;
};
inline ItemRange ShareOf(int p, int participants, int count) {
  return {static_cast<int>(static_cast<int64_t>(count) * p / participants),
          static_cast<int>(static_cast<int64_t>(count) * (p + 1) / participants)};
}

}  // namespace kalvor
