// Measures, by hand, the ways SDL offers to bring the viewer's frame to the screen, with the viewer's sizes:
// a 1200 x 675 frame copied into rows 30..704 of a 1200 x 705 client image, then presented. Run it on the
// display to measure (`tests/e2e/on_display.py build/tests/e2e/present_paths` for Xvfb). Prints the mean
// milliseconds of the copy and the present of each path, all measured in one run.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "support/test_frame.h"
#include "raster/raster_types.h"
#include "shell/platform.h"

namespace {

// Times several SDL routes from one frame in memory to a window. The window-surface routes run
// first and share a window, then each render driver is tried with a streaming texture in a window
// of its own. A route is a pair of callbacks that Measure runs in turn, timing each separately,
// before it prints their means. All routes share one frame vector, which must not be reallocated
// while an SDL surface wraps its memory.
constexpr int Frames = 600;

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// The callbacks capture their maker's locals by reference, so a Path must be used up before that
// function returns.
struct Path {
  const char* name;
  std::function<void(const uint32_t* frame)> copy;
  std::function<void()> present;
};

// A frame that differs from the last in every pixel, as a spinning object with the trail would.
void NextFrame(std::vector<uint32_t>& frame) {
  // The mask keeps the unused top byte zero: 0x00406080 becomes 0x00416283.
  for (uint32_t& pixel : frame) pixel = (pixel + 0x00010203u) & 0x00FFFFFFu;
}

void Measure(const Path& path, std::vector<uint32_t>& frame) {
  double copy = 0.0;
  double present = 0.0;
  for (int n = 0; n < Frames; ++n) {
    // Event handling and the new pixels come before the clock starts, so neither counts towards
    // the copy.
    SDL_PumpEvents();
    NextFrame(frame);
    const Clock::time_point start = Clock::now();
    path.copy(frame.data());
    const Clock::time_point copied = Clock::now();
    path.present();
    present += Ms(copied, Clock::now());
    copy += Ms(start, copied);
  }
  std::printf("%-38s copy %.3f ms, present %.3f ms, both %.3f ms\n", path.name, copy / Frames, present / Frames,
              (copy + present) / Frames);
}

SDL_Window* NewWindow() {
  return SDL_CreateWindow("present paths", 0, 0, kalvor::ClientWidth, kalvor::ClientHeight, SDL_WINDOW_SHOWN);
}

void MeasureWindowSurface(std::vector<uint32_t>& frame) {
  using namespace kalvor;
  SDL_Window* window = NewWindow();
  // Wraps the vector's memory without copying it, so NextFrame's changes reach the blit directly
  // and freeing the surface leaves the vector intact.
  SDL_Surface* frameSurface = SDL_CreateRGBSurfaceWithFormatFrom(frame.data(), FrameWidth, FrameHeight, 32,
                                                                 FrameWidth * 4, SDL_PIXELFORMAT_XRGB8888);
  // Asks for the surface on each call, as SDL may replace it when the window changes. The offset
  // counts pixels: 30 rows of 1200 are 36000.
  const auto rowsOf = [window] {
    return static_cast<uint32_t*>(SDL_GetWindowSurface(window)->pixels) + StripHeight * ClientWidth;
  };
  const auto update = [window] { SDL_UpdateWindowSurface(window); };
  Measure({"window surface, SDL blit (viewer)",
           [&](const uint32_t*) {
             // Built anew for each frame because SDL_BlitSurface writes the clipped rectangle back
             // into it.
             SDL_Rect place{0, StripHeight, FrameWidth, FrameHeight};
             SDL_BlitSurface(frameSurface, nullptr, SDL_GetWindowSurface(window), &place);
           },
           update},
          frame);
  Measure({"window surface, memcpy", [&](const uint32_t* pixels) { std::memcpy(rowsOf(), pixels, 4 * FramePixels); },
           update},
          frame);
  std::vector<uint32_t> image(static_cast<size_t>(ClientWidth) * ClientHeight);
  SDL_Surface* imageSurface = SDL_CreateRGBSurfaceWithFormatFrom(image.data(), ClientWidth, ClientHeight, 32,
                                                                 ClientWidth * 4, SDL_PIXELFORMAT_XRGB8888);
  // Here the blit to the window surface counts as present, so compare this route with the others
  // by the sum of both times.
  Measure(
      {"client image, blit to window surface",
       [&](const uint32_t* pixels) { std::memcpy(image.data() + StripHeight * ClientWidth, pixels, 4 * FramePixels); },
       [&] {
         SDL_BlitSurface(imageSurface, nullptr, SDL_GetWindowSurface(window), nullptr);
         SDL_UpdateWindowSurface(window);
       }},
      frame);
  SDL_FreeSurface(imageSurface);
  SDL_FreeSurface(frameSurface);
  SDL_DestroyWindow(window);
}

void MeasureRenderer(int driver, std::vector<uint32_t>& frame) {
  using namespace kalvor;
  SDL_RendererInfo info;
  SDL_GetRenderDriverInfo(driver, &info);
  SDL_Window* window = NewWindow();
  // Flags of 0 request no vsync, which would add the wait for the display's refresh to the present
  // time.
  SDL_Renderer* renderer = SDL_CreateRenderer(window, driver, 0);
  // Stays null when the renderer failed, so one test below covers both failures.
  SDL_Texture* texture = renderer == nullptr
                             ? nullptr
                             : SDL_CreateTexture(renderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING,
                                                 ClientWidth, ClientHeight);
  char name[64];
  std::snprintf(name, sizeof name, "renderer %s, streaming texture", info.name);
  if (texture == nullptr) {
    std::printf("%-38s unavailable: %s\n", name, SDL_GetError());
  } else {
    Measure({name,
             [&](const uint32_t* pixels) {
               void* texels = nullptr;
               int pitch = 0;
               SDL_LockTexture(texture, nullptr, &texels, &pitch);
               // Goes row by row because the pitch, in bytes, may exceed 4 * ClientWidth. Frame
               // row 0 lands in texture row 30, row 674 in row 704.
               for (int row = 0; row < FrameHeight; ++row) {
                 std::memcpy(static_cast<char*>(texels) + static_cast<size_t>(row + StripHeight) * pitch,
                             pixels + static_cast<size_t>(row) * FrameWidth, 4 * FrameWidth);
               }
               SDL_UnlockTexture(texture);
             },
             [&] {
               SDL_RenderCopy(renderer, texture, nullptr, nullptr);
               SDL_RenderPresent(renderer);
             }},
            frame);
    SDL_DestroyTexture(texture);
  }
  if (renderer != nullptr) SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
}

}  // namespace

int main() {
  // SDL_MAIN_HANDLED keeps SDL from renaming main, so SDL has to be told that start-up is done
  // before SDL_Init.
  SDL_SetMainReady();
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");  // the viewer's setting: a plain window surface
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "present_paths: %s\n", SDL_GetError());
    return 1;
  }
  std::vector<uint32_t> frame(kalvor::FramePixels, 0x00406080u);
  MeasureWindowSurface(frame);
  // The count covers drivers built into SDL, including ones that cannot start on this display;
  // those print an unavailable line and the loop goes on.
  for (int driver = 0; driver < SDL_GetNumRenderDrivers(); ++driver) MeasureRenderer(driver, frame);
  SDL_Quit();
  return 0;
}
