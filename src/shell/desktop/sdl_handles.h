// Owning handles for the SDL objects of the desktop layer.
#pragma once

#include <SDL.h>

#include <memory>

namespace kalvor::desktop {

// SDL's video subsystem, started for the life of the object.
class SdlVideo {
 public:
  SdlVideo();
  ~SdlVideo();
  SdlVideo(const SdlVideo&) = delete;
  SdlVideo& operator=(const SdlVideo&) = delete;
};

struct WindowDestroy {
  void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
struct SurfaceFree {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};

// The window's X11 id (0 on another window system). Apart, because the X11 headers define `None`.
unsigned long X11WindowOf(SDL_Window* window);
// Whether a window manager (one that follows the desktop's conventions) runs on the window's X11 display; true on
// another window system.
bool X11HasWindowManager(SDL_Window* window);

using WindowPtr = std::unique_ptr<SDL_Window, WindowDestroy>;
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

}  // namespace kalvor::desktop
