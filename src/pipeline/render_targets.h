// The frame buffer and depth buffer, the start of each frame and the trail fade.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "pipeline/render_modes.h"
#include "raster/raster_types.h"

namespace kalvor {

constexpr int32_t IntegerDepthClear = 0x13880000;  // 5000.0 in 16.16, above every integer depth
constexpr uint32_t FloatDepthClearBits = 0x45BB80CDu;  // 6000.1f

// The frame buffer and the depth buffer of one frame size: FrameSize::Cells() cells each, cell (x, y) at
// y x stride + x. Memory: 8 bytes a cell (4 of colour, 4 of depth).
class RenderTargets {
 public:
  explicit RenderTargets(FrameSize size = FrameSize{}) { Resize(size); }
  RenderTargets(const RenderTargets& other) : size_(other.size_), frame_(other.frame_), depth_(other.depth_) { Point(); }
  RenderTargets(RenderTargets&& other) noexcept
      : size_(other.size_), frame_(std::move(other.frame_)), depth_(std::move(other.depth_)) {
    Point();
    other.Point();
  }
  RenderTargets& operator=(const RenderTargets& other) {
    if (this != &other) {
      size_ = other.size_;
      frame_ = other.frame_;
      depth_ = other.depth_;
      Point();
    }
    return *this;
  }
  RenderTargets& operator=(RenderTargets&& other) noexcept {
    if (this != &other) {
      size_ = other.size_;
      frame_ = std::move(other.frame_);
      depth_ = std::move(other.depth_);
      Point();
      other.Point();
    }
    return *this;
  }

  // Buffers of the new size, every cell 0 (unchanged when the size is the same).
  void Resize(FrameSize size) {
    if (size == size_ && !frame_.empty()) return;
    size_ = size;
    frame_.assign(size.Cells(), 0u);
    depth_.assign(size.Cells(), 0);
    Point();
  }
  FrameSize Size() const { return size_; }
  RasterTarget View() { return RasterTarget{FrameBuffer, DepthBuffer, RowBand{0, size_.height}, size_}; }

  uint32_t* FrameBuffer = nullptr;
  int32_t* DepthBuffer = nullptr;

 private:
  void Point() {
    FrameBuffer = frame_.data();
    DepthBuffer = depth_.data();
  }
  FrameSize size_;
  std::vector<uint32_t> frame_;
  std::vector<int32_t> depth_;
};

// The trail pass over a frame of `size`: in place, 16-byte groups of four cells in memory order, the padding
// cells of each row included.
void FadeFrame(uint32_t* frameBuffer, FrameSize size, int passes);
// The same pass one byte at a time, the reference the grouped pass is checked against.
void FadeFrameScalar(uint32_t* frameBuffer, FrameSize size, int passes);
// Steps 1 and 2 of a frame: clear (or fade) the frame buffer, clear the depth buffer for `mode`.
void PrepareTargets(RenderTargets& targets, RenderMode mode, bool trail);
// The depth buffer's clear value in `mode`.
int32_t DepthClearOf(RenderMode mode);
// Steps 1 and 2 on the rows of `band` alone: the depth cells set to `depthClear`, the frame cleared too when
// `frame` (with the trail on, the fade owns the frame buffer).
void ClearRows(RenderTargets& targets, RowBand band, bool frame, int32_t depthClear);

}  // namespace kalvor
