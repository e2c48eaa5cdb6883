#include "shell/web/web_platform.h"

#include <emscripten.h>

#include <algorithm>

#include "pipeline/render_targets.h"

namespace kalvor::web {
namespace {

constexpr uint32_t OpaqueAlpha = 0xFF000000u;

// Frame pixels hold blue in the low byte; ImageData wants red first in memory (little-endian words).
uint32_t CanvasPixel(uint32_t bgrx) {
  return OpaqueAlpha | (bgrx & 0x0000FF00u) | ((bgrx >> 16) & 0xFFu) | ((bgrx & 0xFFu) << 16);
}

}  // namespace

// The page's script defines Module.present(imageAddress, label, info); a module run without a page (the tests
// in Node) has none. The label is every character of the mode's name, the info line a C string.
EM_JS(void, PresentToPage, (const uint32_t* image, const char* label, size_t labelLength, const char* info), {
  if (Module.present) {
    Module.present(image, String.fromCharCode.apply(null, HEAPU8.subarray(label, label + labelLength)),
                   UTF8ToString(info));
  }
});

EM_JS(void, ShowPageMessage, (const char* text), {
  if (Module.showMessage) Module.showMessage(UTF8ToString(text));
});

WebPlatform::WebPlatform() : stripPixel_(CanvasPixel(StripStartColour)) { SizeClientImage(size_); }

void WebPlatform::SizeClientImage(FrameSize size) {
  size_ = size;
  const size_t stripPixels = static_cast<size_t>(size.width) * StripHeight;
  client_.assign(stripPixels + size.Pixels(), OpaqueAlpha);
  std::fill(client_.begin(), client_.begin() + stripPixels, stripPixel_);  // a new size keeps the strip's colour
}

bool WebPlatform::MessagePending() { return !queue_.empty(); }

Message WebPlatform::NextMessage() {
  const Message message = queue_.front();
  queue_.pop_front();
  return message;
}

void WebPlatform::PostQuit(uint32_t exitCode) { queue_.push_back(Message{MessageKind::Quit, exitCode}); }

void WebPlatform::DefaultWindowProc(const Message&) {}

void WebPlatform::PutFrame(const uint32_t* frameBuffer, FrameSize size) {
  if (size != size_) SizeClientImage(size);
  uint32_t* out = client_.data() + static_cast<size_t>(size.width) * StripHeight;
  for (int y = 0; y < size.height; ++y) {
    const uint32_t* row = frameBuffer + static_cast<size_t>(y) * size.stride;
    for (int x = 0; x < size.width; ++x) *out++ = CanvasPixel(row[x]);
  }
}

void WebPlatform::DrawLabel(const char* text, size_t length) { label_.assign(text, length); }

void WebPlatform::ClearStrip() {
  stripPixel_ = OpaqueAlpha;
  std::fill(client_.begin(), client_.begin() + static_cast<size_t>(size_.width) * StripHeight, OpaqueAlpha);
}

void WebPlatform::DrawInfo(const std::string& text) { info_ = text; }

void WebPlatform::Present() { PresentToPage(client_.data(), label_.data(), label_.size(), info_.c_str()); }

void WebPlatform::Sleep(unsigned) {}

double WebPlatform::ClockMs() { return emscripten_get_now(); }

bool WebPlatform::ChooseModelFile(std::string&) { return false; }

void WebPlatform::ShowMessage(const char* text) { ShowPageMessage(text); }

void WebPlatform::PostKey(uint32_t virtualKey) { queue_.push_back(Message{MessageKind::KeyDown, virtualKey}); }

}  // namespace kalvor::web
