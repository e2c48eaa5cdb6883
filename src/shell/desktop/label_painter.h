// Draws the mode name into the text strip of the client image with cairo and pango, in the default GTK
// font, black on an opaque white box that covers every character including trailing spaces. The text stays on
// one line: where it would run past the strip's right edge it ends there with "…". Drawing the same label
// again is skipped once it changes no pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shell/desktop/gtk_handles.h"

namespace kalvor::desktop {

class LabelPainter {
 public:
  // `strip` is the client image's first rows (`width` x `height` pixels, 32 bits each); GTK must be set up.
  LabelPainter(uint32_t* strip, int width, int height);
  void Draw(int x, int y, const char* text, size_t length);
  // The strip has been written other than by Draw: the next Draw paints in full.
  void StripWritten() { settled_ = false; }

 private:
  uint32_t* strip_;
  int width_;
  size_t stripPixels_;

  CairoSurfacePtr surface_;
  CairoPtr cairo_;
  LayoutPtr layout_;
  std::string text_;
  PangoRectangle extents_{};
  std::vector<uint32_t> before_;  // the strip before the last drawing
  bool settled_ = false;          // the last drawing changed no pixel and nothing has been written since
  int drawnX_ = 0;
  int drawnY_ = 0;
};

}  // namespace kalvor::desktop
