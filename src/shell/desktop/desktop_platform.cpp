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
#include "shell/info_line.h"
#include "shell/key_commands.h"

namespace kalvor::desktop {
namespace {

double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

[[noreturn]] void ThrowSdlError(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + SDL_GetError());
}

// Rows of `width` 32-bit pixels, `stride` pixels apart, as an SDL surface (no copy; the pixels must outlive it).
SDL_Surface* WrapPixels(const uint32_t* pixels, int width, int rows, int stride) {
  return SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), width, rows, 32,
                                            stride * static_cast<int>(sizeof(uint32_t)), SDL_PIXELFORMAT_XRGB8888);
}

// SDL's copy between surfaces of one format streams the rows past the cache (the window surface was just
// read by the X server: plain stores into it would first fetch every line back) and converts otherwise.
void CopyRows(SDL_Surface* from, SDL_Surface* screen, int firstRow) {
  SDL_Rect place{0, firstRow, from->w, from->h};
  SDL_BlitSurface(from, nullptr, screen, &place);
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
    case SDLK_F11: return KeyF11;
    case SDLK_F12: return KeyF12;
    case SDLK_HOME: return KeyHome;
    case SDLK_i: return KeyI;
    case SDLK_o: return KeyO;
    default: return 0;
  }
}

DesktopPlatform::DesktopPlatform(const char* programName, const char* caption, FrameSize frame)
    : programName_(programName),
      gtk_(programName),
      window_(SDL_CreateWindow(caption, 0, 0, frame.width, frame.height + StripHeight,
                               SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE)) {
  if (!window_) ThrowSdlError("cannot create the window");
  SDL_SetWindowMinimumSize(window_.get(), 1, 1);
  SizeStrip(frame.width);
  windowId_ = X11WindowOf(window_.get());
  quitEvent_ = SDL_RegisterEvents(1);
  if (quitEvent_ == static_cast<uint32_t>(-1)) ThrowSdlError("cannot register the quit event");
  const char* rate = std::getenv("KALVOR_FPS");
  if (rate != nullptr && *rate != '\0' && std::strcmp(rate, "0") != 0) costs_.emplace(programName_, NowMs());
  // The end-to-end tests' stand-in for a drag and drop, which Xvfb cannot carry: the path arrives as the SDL
  // drop event a real drop makes.
  const char* drop = std::getenv("KALVOR_TEST_DROP");
  if (drop != nullptr && *drop != '\0') testDrop_ = drop;
  Present();
}

bool DesktopPlatform::MessagePending() {
  SDL_PumpEvents();
  SDL_Event event;
  const bool pending = SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
  if (costs_) renderStart_ = pending ? -1.0 : NowMs();  // with a message, the key command precedes the frame
  return pending;
}

Message DesktopPlatform::NextMessage() {
  renderStart_ = -1.0;
  SDL_Event event;
  if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) <= 0 && SDL_WaitEvent(&event) == 0) {
    return Message{MessageKind::Quit, 0};  // the queue itself failed: nothing more can arrive
  }
  return Translate(event);
}

void DesktopPlatform::SizeStrip(int width) {
  // The painters go first: they draw into the old strip.
  info_.reset();
  label_.reset();
  stripSurface_.reset();
  clientWidth_ = std::max(width, 1);
  strip_.assign(static_cast<size_t>(clientWidth_) * StripHeight, stripBackground_);
  stripSurface_.reset(WrapPixels(strip_.data(), clientWidth_, StripHeight, clientWidth_));
  if (!stripSurface_) ThrowSdlError("cannot create the text strip");
  label_.emplace(strip_.data(), clientWidth_, StripHeight);
  info_.emplace(strip_.data(), clientWidth_, StripHeight);
  infoText_.clear();
}

Message DesktopPlatform::Translate(const SDL_Event& event) {
  if (event.type == quitEvent_) return Message{MessageKind::Quit, static_cast<uint32_t>(event.user.code)};
  switch (event.type) {
    case SDL_KEYDOWN: {
      const uint32_t modifiers = (event.key.keysym.mod & KMOD_CTRL) != 0 ? ModifierControl : ModifierNone;
      return Message{MessageKind::KeyDown, VirtualKeyOf(event.key.keysym.sym), modifiers};
    }
    case SDL_DROPFILE: {
      Message dropped{MessageKind::FileDropped, 0};
      if (event.drop.file != nullptr) dropped.text = event.drop.file;
      SDL_free(event.drop.file);
      return dropped;
    }
    case SDL_QUIT:  // the close box of the only window
      return Message{MessageKind::Destroyed, 0};
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        int width = 0, height = 0;
        SDL_GetWindowSize(window_.get(), &width, &height);
        SizeStrip(width);
        // The new window surface holds nothing yet: black until the next frame and strip are put.
        SDL_Surface* screen = SDL_GetWindowSurface(window_.get());
        if (screen != nullptr) SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0));
        Message resized{MessageKind::Resized, 0};
        resized.width = width;
        resized.height = height;
        return resized;
      }
      return Message{MessageKind::Other, event.type};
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

void DesktopPlatform::DefaultWindowProc(const Message&) {}

void DesktopPlatform::PutFrame(const uint32_t* frameBuffer, FrameSize size) {
  if (framePixels_ == nullptr) RestartCosts();  // the first frame: the time before it went into the model
  const double start = Measure(FramePhase::Render, renderStart_);
  renderStart_ = -1.0;
  if (frameBuffer != framePixels_ || size != frameSize_) {
    frameSurface_.reset(WrapPixels(frameBuffer, size.width, size.height, size.stride));
    framePixels_ = frameBuffer;
    frameSize_ = size;
  }
  SDL_Surface* screen = SDL_GetWindowSurface(window_.get());
  if (screen != nullptr && frameSurface_) CopyRows(frameSurface_.get(), screen, StripHeight);
  Measure(FramePhase::Copy, start);
}

void DesktopPlatform::DrawLabel(const char* text, size_t length) {
  const double start = ClockNow();
  label_->Draw(LabelX, LabelY, text, length);
  PutStrip();
  Measure(FramePhase::Label, start);
}

void DesktopPlatform::DrawInfo(const std::string& text) {
  if (text != infoText_) {
    FillInfoArea();  // a shorter line must not leave the end of the last one behind
    info_->StripWritten();
    infoText_ = text;
  }
  if (!text.empty() && InfoX < clientWidth_) info_->Draw(InfoX, LabelY, text.data(), text.size());
  PutStrip();
}

void DesktopPlatform::FillInfoArea() {
  if (InfoX >= clientWidth_) return;
  for (int y = 0; y < StripHeight; ++y) {
    std::fill_n(strip_.begin() + y * clientWidth_ + InfoX, clientWidth_ - InfoX, stripBackground_);
  }
}

void DesktopPlatform::ClearStrip() {
  std::fill(strip_.begin(), strip_.end(), 0u);
  stripBackground_ = 0u;
  label_->StripWritten();
  info_->StripWritten();
}

void DesktopPlatform::ToggleFullScreen() {
  SDL_Window* window = window_.get();
  if (X11HasWindowManager(window)) {
    // The window manager takes the window to the whole screen and back.
    if (SDL_SetWindowFullscreen(window, fullScreen_ ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
      std::fprintf(stderr, "%s: cannot change to %s: %s\n", programName_, fullScreen_ ? "a window" : "full screen",
                   SDL_GetError());
      return;
    }
  } else if (!fullScreen_) {
    // Nobody to ask: the window covers its display's bounds itself, and goes back to where it was.
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window), 0), &bounds) != 0) {
      std::fprintf(stderr, "%s: cannot change to full screen: %s\n", programName_, SDL_GetError());
      return;
    }
    SDL_GetWindowPosition(window, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window, &windowed_.w, &windowed_.h);
    SDL_SetWindowPosition(window, bounds.x, bounds.y);
    SDL_SetWindowSize(window, bounds.w, bounds.h);
  } else {
    SDL_SetWindowPosition(window, windowed_.x, windowed_.y);
    SDL_SetWindowSize(window, windowed_.w, windowed_.h);
  }
  fullScreen_ = !fullScreen_;
}

void DesktopPlatform::PutStrip() {
  SDL_Surface* screen = SDL_GetWindowSurface(window_.get());
  if (screen != nullptr) CopyRows(stripSurface_.get(), screen, 0);
  stripPut_ = true;
}

void DesktopPlatform::Present() {
  const double start = ClockNow();
  SDL_Surface* screen = SDL_GetWindowSurface(window_.get());
  if (screen != nullptr) {
    // Outside the frame loop (before the first frame, after a dialog) the strip has not been put since the
    // last present; the frame rows keep the last frame, or are grey while there has been none.
    if (!stripPut_) PutStrip();
    if (framePixels_ == nullptr) {
      SDL_Rect rows{0, StripHeight, screen->w, std::max(screen->h - StripHeight, 0)};
      SDL_FillRect(screen, &rows, SDL_MapRGB(screen->format, StripStartColour >> 16 & 0xFF,
                                             StripStartColour >> 8 & 0xFF, StripStartColour & 0xFF));
    }
    SDL_UpdateWindowSurface(window_.get());
  }
  stripPut_ = false;
  if (testDrop_ != nullptr && framePixels_ != nullptr) {
    SDL_Event event{};
    event.type = SDL_DROPFILE;
    event.drop.file = SDL_strdup(testDrop_);
    event.drop.windowID = SDL_GetWindowID(window_.get());
    SDL_PushEvent(&event);
    testDrop_ = nullptr;
  }
  if (!costs_) return;
  const double end = Measure(FramePhase::Present, start);
  const std::string report = costs_->FramePresented(end);
  if (!report.empty()) std::fprintf(stderr, "%s\n", report.c_str());
}

void DesktopPlatform::Sleep(unsigned milliseconds) {
  const double start = ClockNow();
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  Measure(FramePhase::Pause, start);
}

double DesktopPlatform::ClockNow() const { return costs_ ? NowMs() : 0.0; }

double DesktopPlatform::ClockMs() { return NowMs(); }

void DesktopPlatform::RestartCosts() {
  if (costs_) costs_.emplace(programName_, NowMs());
}

double DesktopPlatform::Measure(FramePhase phase, double start) {
  if (!costs_) return 0.0;
  const double now = NowMs();
  if (start >= 0.0) costs_->Add(phase, now - start);
  return now;
}

// Keys pressed in the main window while a modal dialog was open are not the viewer's to handle.
void DesktopPlatform::DropInputQueuedDuringDialog() {
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_KEYDOWN, SDL_KEYMAPCHANGED - 1);
}

bool DesktopPlatform::ChooseModelFile(std::string& path) {
  const bool chosen = RunOpenFileDialog(windowId_, chooserFolder_, path);
  chooserFolder_.clear();  // later choices start in the current directory
  DropInputQueuedDuringDialog();
  RestartCosts();
  Present();  // nothing repaints the window while GTK runs: wipe what the dialog left on it
  return chosen;
}

void DesktopPlatform::ShowMessage(const char* text) {
  RunMessageDialog(windowId_, text);
  DropInputQueuedDuringDialog();
  RestartCosts();
}

}  // namespace kalvor::desktop
