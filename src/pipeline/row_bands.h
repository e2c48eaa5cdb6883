// The rows of a frame in bands. RowBands: bands of a fixed height, band j holding rows j x height .. (j + 1) x
// height - 1, band j given to item j mod n of a phase (ForEachBand; the clears alone). DrawBands: the bands the
// faces, points included, are drawn in, every band by one participant with the faces in face order, so each
// pixel sees the faces in the order one thread draws them.
#pragma once

#include <algorithm>
#include <cstdint>

#include "raster/raster_types.h"
#include "scene/part_runner.h"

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

// The drawing's bands: `count` bands of `height` rows from row `origin`, except that the first reaches up to row
// 0 and the last down to the frame's last row, so they partition the frame's rows for any origin (a band may be
// empty). The renderer lays them over the rows its vertices reach, so that the work splits evenly; where they
// lie decides only who draws a row, never what is drawn there. With `tops` (Balanced), band j is rows tops[j] ..
// tops[j + 1] - 1 instead, laid over rows origin .. origin + height - 1, and bucketBands names the band of each
// bucket of 2^bucketShift rows.
struct DrawBands {
  int origin;                          // 0 .. frameRows - 1
  int height;                          // rows per band, 1 .. (with tops: the rows they were laid over)
  int count;                           // 1 ..
  int frameRows = DefaultFrameHeight;  // rows of the frame
  const int32_t* tops = nullptr;       // count + 1 rows, 0 first and frameRows last, in order; or none
  const uint16_t* bucketBands = nullptr;
  int bucketShift = 0;

  // Rows first .. end - 1 of band j, 0 <= j < count.
  RowBand Band(int j) const {
    if (tops != nullptr) return {tops[j], tops[j + 1]};
    const int64_t top = j == 0 ? 0 : origin + int64_t{j} * height;
    const int64_t end = j == count - 1 ? frameRows : origin + int64_t{j + 1} * height;
    return {static_cast<int32_t>(std::min<int64_t>(top, frameRows)),
            static_cast<int32_t>(std::min<int64_t>(end, frameRows))};
  }
  // The rows the bands were laid over, origin .. origin + count x height - 1 within the frame: band j's rows
  // outside them are the frame's rows above or below every vertex.
  RowBand Laid() const {
    const int64_t rows = tops != nullptr ? height : int64_t{count} * height;
    return {origin, static_cast<int32_t>(std::min<int64_t>(origin + rows, frameRows))};
  }
  // The band that holds row y, for y in 0 .. frameRows - 1.
  int BandOf(int32_t y) const {
    if (tops != nullptr) return bucketBands[y >> bucketShift];
    if (y < origin) return 0;
    return static_cast<int>(std::min<int64_t>((int64_t{y} - origin) / height, count - 1));
  }
  // `count` bands (at most 65536) over rows top .. bottom (inclusive, within the frame) that hold about equal
  // shares of the work weights[k] of rows k x 2^bucketShift .. (k + 1) x 2^bucketShift - 1, their edges on those
  // buckets' edges; written into tops (count + 1 rows) and bucketBands (a band for every bucket of the frame),
  // which the bands read.
  static DrawBands Balanced(int32_t top, int32_t bottom, int count, int frameRows, int bucketShift,
                            const uint64_t* weights, int32_t* tops, uint16_t* bucketBands) {
    const int bucketRows = 1 << bucketShift;
    const int first = top / bucketRows, last = bottom / bucketRows;
    uint64_t total = 0;
    for (int k = first; k <= last; ++k) total += weights[k];
    tops[0] = 0;
    int k = first;
    uint64_t below = 0;  // the weight of buckets first .. k - 1
    for (int j = 1; j < count; ++j) {
      // The first bucket edge with at least j / count of the weight above it.
      const uint64_t share = total * static_cast<uint64_t>(j) / static_cast<uint64_t>(count);
      while (k <= last && below + weights[k] <= share) below += weights[k++];
      if (k <= last && below < share && share - below > below + weights[k] - share) below += weights[k++];
      tops[j] = std::min(k * bucketRows, frameRows);
    }
    tops[count] = frameRows;
    // Every edge lies on a bucket's edge or at the frame's end, so each bucket lies in one band.
    for (int j = 0, k = 0; j < count; ++j) {
      for (; k * bucketRows < tops[j + 1]; ++k) bucketBands[k] = static_cast<uint16_t>(j);
    }
    return {top, bottom - top + 1, count, frameRows, tops, bucketBands, bucketShift};
  }
  // Bands of `height` rows from row 0, the last one short if need be.
  static DrawBands Uniform(int height, int frameRows) {
    return {0, height, (frameRows + height - 1) / height, frameRows};
  }
  // `count` bands of equal height, at least minRows, from row `top` over rows top .. bottom (inclusive, within
  // the frame); bands past `bottom` are empty.
  static DrawBands Over(int32_t top, int32_t bottom, int count, int frameRows, int minRows = 1) {
    const int rows = bottom - top + 1;
    return {top, std::max({1, minRows, (rows + count - 1) / count}), count, frameRows};
  }
};

// Item range [begin, end) of participant p when `count` (>= 0) items are split evenly between `participants`: the
// scene's split into parts (PartOf).
struct ItemRange {
  int begin, end;
};
inline ItemRange ShareOf(int p, int participants, int count) {
  const PartRange share = PartOf(p, participants, static_cast<uint32_t>(count));
  return {static_cast<int>(share.begin), static_cast<int>(share.end)};
}

}  // namespace kalvor
