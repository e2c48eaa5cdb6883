// Draws the mode name into the text strip of the client image with cairo and pango, in the default GTK
// font, black on an opaque white box that covers every character including trailing spaces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/desktop/gtk_handles.h"

namespace kalvor::desktop {

class LabelPainter {
 public:
  // `strip` is the client image's first rows (`width` x `height` pixels, 32 bits each); GTK must be set up.
  LabelPainter(uint32_t* strip, int width, int height);
  void Draw(int x, int y, const char* text, size_t length);

 private:
  CairoSurfacePtr surface_;
  CairoPtr cairo_;
  LayoutPtr layout_;
  std::string text_;
  PangoRectangle extents_{};
};

}  // namespace kalvor::desktop
