// The platform layer of the page: the client image in the module's memory, ready for the canvas, and the
// key queue that the page fills. The page's script paints the client image and draws the label and the info
// line on Present.
//
// Client image: W x (H + 30) pixels of red, green, blue, alpha bytes (a canvas's ImageData) for a W x H frame,
// rows 0..29 the text strip, the rows below it the frame buffer with alpha 255 (cleared frame pixels have alpha
// 0, which a canvas would show as transparent). It takes the size of the frame put into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "shell/platform.h"

namespace kalvor::web {

class WebPlatform final : public Platform {
 public:
  WebPlatform();

  bool MessagePending() override;
  Message NextMessage() override;  // only after MessagePending: the page cannot wait
  void PostQuit(uint32_t exitCode) override;
  void DefaultWindowProc(const Message& message) override;

  void PutFrame(const uint32_t* frameBuffer, FrameSize size) override;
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
  const uint32_t* ClientImage() const { return client_.data(); }
  int ClientImageWidth() const { return size_.width; }
  int ClientImageHeight() const { return size_.height + StripHeight; }

 private:
  void SizeClientImage(FrameSize size);

  FrameSize size_;
  uint32_t stripPixel_;  // grey until the strip is first cleared, then black
  std::vector<uint32_t> client_;
  std::string label_;
  std::string info_;
  std::deque<Message> queue_;
};

}  // namespace kalvor::web
