// The platform layer of the desktop viewers: an SDL2 window presented through its window surface (no GPU,
// no vsync), the SDL event queue as the message queue, GTK3 dialogs and a cairo/pango label.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "shell/desktop/gtk_dialogs.h"
#include "shell/desktop/label_painter.h"
#include "shell/desktop/sdl_handles.h"
#include "shell/platform.h"

namespace kalvor::desktop {

// Maps an SDL key to the virtual-key code the key commands take; keys without a command map to 0.
uint32_t VirtualKeyOf(SDL_Keycode key);

class DesktopPlatform final : public Platform {
 public:
  // Creates and shows the window (grey client area). Throws std::runtime_error when there is no display.
  DesktopPlatform(const char* programName, const char* caption);

  bool MessagePending() override;
  Message NextMessage() override;
  void PostQuit(uint32_t exitCode) override;
  intptr_t DefaultWindowProc(const Message& message) override;

  void PutFrame(const uint32_t* frameBuffer) override;
  void DrawLabel(const char* text, size_t length) override;
  void ClearStrip() override;
  void Present() override;

  void Sleep(unsigned milliseconds) override;

  bool ChooseModelFile(std::string& path) override;
  void ShowMessage(const char* text) override;

 private:
  Message Translate(const SDL_Event& event) const;
  void DropInputQueuedDuringDialog();
  void CountFrame();

  // Members are destroyed in reverse order: the label and the image before the window, the window before SDL.
  GtkSession gtk_;
  SdlVideo video_;
  WindowPtr window_;
  unsigned long windowId_ = 0;  // X11 id, for the dialogs' owner
  uint32_t quitEvent_ = 0;
  std::vector<uint32_t> image_;  // the 1200 x 705 client image
  SurfacePtr imageSurface_;
  LabelPainter label_;
  bool reportRate_ = false;  // KALVOR_FPS set: print the frame rate every two seconds
  uint64_t rateStart_ = 0;
  unsigned rateFrames_ = 0;
};

}  // namespace kalvor::desktop
