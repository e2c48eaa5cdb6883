#include <SDL_syswm.h>

#include "shell/desktop/sdl_handles.h"

namespace kalvor::desktop {

unsigned long X11WindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) return info.info.x11.window;
  return 0;
}

}  // namespace kalvor::desktop
