// The platform layer of the desktop viewers: an SDL2 window presented through its window surface (no GPU,
// no vsync), the SDL event queue as the message queue, GTK3 dialogs and a cairo/pango label. Of SDL's
// present paths this is the cheapest under a software X server: a renderer's streaming texture adds one more
// copy of the client image per frame, and the GL renderers a texture upload and a read-back.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/desktop/frame_cost_meter.h"
#include "shell/desktop/gtk_dialogs.h"
#include "shell/desktop/label_painter.h"
#include "shell/desktop/sdl_handles.h"
#include "shell/platform.h"

namespace kalvor::desktop {

// Maps an SDL key to the virtual-key code the key commands take; keys without a command map to 0.
uint32_t VirtualKeyOf(SDL_Keycode key);

class DesktopPlatform final : public Platform {
 public:
  // Creates and shows the window (grey client area) for a first frame of `frame`, resizable. Throws
  // std::runtime_error when there is no display.
  DesktopPlatform(const char* programName, const char* caption, FrameSize frame = FrameSize{});

  bool MessagePending() override;
  Message NextMessage() override;
  void PostQuit(uint32_t exitCode) override;
  void DefaultWindowProc(const Message& message) override;

  void PutFrame(const uint32_t* frameBuffer, FrameSize size) override;
  void DrawLabel(const char* text, size_t length) override;
  void DrawInfo(const std::string& text) override;
  void ClearStrip() override;
  void ToggleFullScreen() override;
  void Present() override;

  void Sleep(unsigned milliseconds) override;
  double ClockMs() override;

  bool ChooseModelFile(std::string& path) override;
  void ShowMessage(const char* text) override;
  // The next file chooser (only that one) opens in `folder` instead of the current directory.
  void OpenNextChooserIn(const std::string& folder) { chooserFolder_ = folder; }

 private:
  Message Translate(const SDL_Event& event);
  // The strip and its painters for a client area `width` pixels wide.
  void SizeStrip(int width);
  void DropInputQueuedDuringDialog();
  void PutStrip();  // the strip into the window surface
  void FillInfoArea();  // the info line's part of the strip in the strip's background
  void RestartCosts();  // the frame costs count from the next frame on
  double ClockNow() const;  // milliseconds, when the costs are measured
  // With the costs measured: adds the time since `start` (when not negative) to `phase`; returns the time now.
  double Measure(FramePhase phase, double start);

  // Members are destroyed in reverse order: the label and the image before the window, the window before SDL.
  const char* programName_;
  GtkSession gtk_;
  SdlVideo video_;
  WindowPtr window_;
  unsigned long windowId_ = 0;  // X11 id, for the dialogs' owner
  uint32_t quitEvent_ = 0;
  // The client image is the window surface itself: the frame is copied straight into its rows from 30 on and
  // the text strip, kept here for the label, into rows 0..29.
  int clientWidth_ = 0;
  std::vector<uint32_t> strip_;
  SurfacePtr stripSurface_;
  std::optional<LabelPainter> label_;
  std::optional<LabelPainter> info_;
  std::string infoText_;  // the info line drawn, empty when there is none
  uint32_t stripBackground_ = StripStartColour;
  const char* testDrop_ = nullptr;  // KALVOR_TEST_DROP: a file "dropped" once the first frame is shown
  const uint32_t* framePixels_ = nullptr;  // the frame buffer `frameSurface_` wraps
  FrameSize frameSize_;                    // and its size
  SurfacePtr frameSurface_;
  bool stripPut_ = false;  // since the last present
  bool fullScreen_ = false;      // F11: the window fills its display
  SDL_Rect windowed_{};          // where it was before, to go back to without a window manager
  std::optional<FrameCostMeter> costs_;  // KALVOR_FPS set: the frame rate and costs every two seconds
  double renderStart_ = -1.0;            // the frame being rendered began then (negative: not measured)
  std::string chooserFolder_;  // where the next file chooser opens; empty: the current directory
};

}  // namespace kalvor::desktop
