#include "shell/desktop/desktop_platform.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "raster/raster_types.h"
#include "shell/key_commands.h"

namespace kalvor::desktop {
namespace {

constexpr uint64_t RateIntervalMs = 2000;

[[noreturn]] void ThrowSdlError(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + SDL_GetError());
}

}  // namespace

SdlVideo::SdlVideo() {
  setenv("SDL_VIDEO_X11_WMCLASS", "kalvor", 1);            // the window class name (read from the environment)
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");      // plain window surface: works without a GPU
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");            // SIGINT/SIGTERM end the process, even in a dialog
  if (SDL_Init(SDL_INIT_VIDEO) != 0) ThrowSdlError("cannot start SDL video");
}

SdlVideo::~SdlVideo() { SDL_Quit(); }

uint32_t VirtualKeyOf(SDL_Keycode key) {
  switch (key) {
    case SDLK_TAB: return KeyTab;
    case SDLK_ESCAPE: return KeyEscape;
    case SDLK_SPACE: return KeySpace;
    case SDLK_KP_PLUS: return KeyAdd;
    case SDLK_KP_MINUS: return KeySubtract;
    case SDLK_F1: return KeyF1;
    case SDLK_F2: return KeyF2;
    case SDLK_F3: return KeyF3;
    case SDLK_F4: return KeyF4;
    case SDLK_F5: return KeyF5;
    case SDLK_F6: return KeyF6;
    case SDLK_F7: return KeyF7;
    default: return 0;
  }
}

DesktopPlatform::DesktopPlatform(const char* programName, const char* caption)
    : gtk_(programName),
      window_(SDL_CreateWindow(caption, 0, 0, ClientWidth, ClientHeight, SDL_WINDOW_SHOWN)),
      image_(static_cast<size_t>(ClientWidth) * ClientHeight, StripStartColour),
      imageSurface_(SDL_CreateRGBSurfaceWithFormatFrom(image_.data(), ClientWidth, ClientHeight, 32, ClientWidth * 4,
                                                       SDL_PIXELFORMAT_XRGB8888)),
      label_(image_.data(), ClientWidth, StripHeight) {
  if (!window_) ThrowSdlError("cannot create the window");
  if (!imageSurface_) ThrowSdlError("cannot create the client image");
  windowId_ = X11WindowOf(window_.get());
  quitEvent_ = SDL_RegisterEvents(1);
  if (quitEvent_ == static_cast<uint32_t>(-1)) ThrowSdlError("cannot register the quit event");
  const char* rate = std::getenv("KALVOR_FPS");
  reportRate_ = rate != nullptr && *rate != '\0' && std::strcmp(rate, "0") != 0;
  rateStart_ = SDL_GetTicks64();
  Present();
}

bool DesktopPlatform::MessagePending() {
  SDL_PumpEvents();
  SDL_Event event;
  return SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
}

Message DesktopPlatform::NextMessage() {
  SDL_Event event;
  if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) <= 0 && SDL_WaitEvent(&event) == 0) {
    return Message{MessageKind::Quit, 0};  // the queue itself failed: nothing more can arrive
  }
  return Translate(event);
}

Message DesktopPlatform::Translate(const SDL_Event& event) const {
  if (event.type == quitEvent_) return Message{MessageKind::Quit, static_cast<uint32_t>(event.user.code)};
  switch (event.type) {
    case SDL_KEYDOWN:
      return Message{MessageKind::KeyDown, VirtualKeyOf(event.key.keysym.sym)};
    case SDL_TEXTINPUT:
      return Message{MessageKind::Char, static_cast<unsigned char>(event.text.text[0])};
    case SDL_QUIT:  // the close box of the only window
      return Message{MessageKind::Destroyed, 0};
    default:
      return Message{MessageKind::Other, event.type};
  }
}

void DesktopPlatform::PostQuit(uint32_t exitCode) {
  SDL_Event event{};
  event.type = quitEvent_;
  event.user.code = static_cast<Sint32>(exitCode);
  SDL_PushEvent(&event);
}

intptr_t DesktopPlatform::DefaultWindowProc(const Message&) { return 0; }

void DesktopPlatform::PutFrame(const uint32_t* frameBuffer) {
  std::memcpy(image_.data() + static_cast<size_t>(StripHeight) * ClientWidth, frameBuffer,
              sizeof(uint32_t) * FramePixels);
}

void DesktopPlatform::DrawLabel(const char* text, size_t length) { label_.Draw(LabelX, LabelY, text, length); }

void DesktopPlatform::ClearStrip() {
  std::fill(image_.begin(), image_.begin() + static_cast<ptrdiff_t>(StripHeight) * ClientWidth, 0u);
}

void DesktopPlatform::Present() {
  SDL_Surface* screen = SDL_GetWindowSurface(window_.get());
  if (screen != nullptr && SDL_BlitSurface(imageSurface_.get(), nullptr, screen, nullptr) == 0) {
    SDL_UpdateWindowSurface(window_.get());
  }
  if (reportRate_) CountFrame();
}

void DesktopPlatform::CountFrame() {
  ++rateFrames_;
  const uint64_t now = SDL_GetTicks64();
  if (now - rateStart_ < RateIntervalMs) return;
  std::fprintf(stderr, "kalvor: %.1f frames/s\n", rateFrames_ * 1000.0 / static_cast<double>(now - rateStart_));
  rateStart_ = now;
  rateFrames_ = 0;
}

void DesktopPlatform::Sleep(unsigned milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Keys pressed in the main window while a modal dialog was open are not the viewer's to handle.
void DesktopPlatform::DropInputQueuedDuringDialog() {
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_KEYDOWN, SDL_KEYMAPCHANGED - 1);
}

bool DesktopPlatform::ChooseModelFile(std::string& path) {
  const bool chosen = RunOpenFileDialog(windowId_, path);
  DropInputQueuedDuringDialog();
  Present();  // nothing repaints the window while GTK runs: wipe what the dialog left on it
  return chosen;
}

void DesktopPlatform::ShowMessage(const char* text) {
  RunMessageDialog(windowId_, text);
  DropInputQueuedDuringDialog();
}

}  // namespace kalvor::desktop
