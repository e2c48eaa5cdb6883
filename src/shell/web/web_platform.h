// The platform layer of the page: the client image in the module's memory, ready for the canvas, and the
// key queue that the page fills. The page's script paints the client image and draws the label and the info line on Present.
//
// Client image: 1200 x 705 pixels of red, green, blue, alpha bytes (a canvas's ImageData), rows 0..29 the text
// strip, rows 30..704 the frame buffer with alpha 255 (cleared frame pixels have alpha 0, which a canvas
// would show as transparent).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "shell/platform.h"

namespace kalvor::web {

class WebPlatform final : public Platform {
 public:
  WebPlatform();

  bool MessagePending() override;
  Message NextMessage() override;  // only after MessagePending: the page cannot wait
  void PostQuit(uint32_t exitCode) override;
  intptr_t DefaultWindowProc(const Message& message) override;

  void PutFrame(const uint32_t* frameBuffer) override;
  void DrawLabel(const char* text, size_t length) override;
  void DrawInfo(const std::string& text) override;
  void ClearStrip() override;
  void Present() override;  // hands the client image, the label and the info line to the page's script

  void Sleep(unsigned milliseconds) override;  // nothing: the page's animation frames pace the loop
  double ClockMs() override;

  // The page has its own file picker and message line.
  bool ChooseModelFile(std::string& path) override;
  void ShowMessage(const char* text) override;

  void PostKey(uint32_t virtualKey);
  const uint32_t* ClientImage() const { return client_; }

 private:
  uint32_t client_[ClientWidth * ClientHeight];
  std::string label_;
  std::string info_;
  std::deque<Message> queue_;
};

}  // namespace kalvor::web
