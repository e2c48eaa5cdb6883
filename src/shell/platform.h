// What the viewer needs from the window system: one window with a W x (H + 30) client image, a message queue,
// a modal file chooser and a modal message. The frame loop, window procedure and key commands are written
// against this interface only; the desktop build implements it with SDL2 and GTK3, the tests with a script.
//
// Client image: rows 0..29 are the text strip, the rows below them the frame buffer pixel for pixel. Pixels are
// 32 bits, blue in the low byte, the top byte ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "raster/raster_types.h"

namespace kalvor {

constexpr int StripHeight = 30;  // the frame starts at client row 30
// The client area of a window that shows a frame of the default size: the frame plus the strip.
constexpr int ClientWidth = DefaultFrameWidth;
constexpr int ClientHeight = DefaultFrameHeight + StripHeight;
constexpr int LabelX = 10;
constexpr int LabelY = 10;
constexpr uint32_t StripStartColour = 0x00C8C8C8;  // light grey (200, 200, 200) until the first mode change
constexpr unsigned FramePauseMs = 2;

enum class MessageKind : uint8_t {
  Other,      // anything the viewer does not handle itself: left to DefaultWindowProc
  KeyDown,    // param: virtual-key code (auto-repeat included)
  FileDropped,  // text: the path of a file dropped on the window
  Resized,    // width, height: the new size of the client area
  Destroyed,  // the window has been closed
  Quit,       // param: exit code
};

// Modifier keys held with a key-down message.
enum KeyModifier : uint32_t { ModifierNone = 0, ModifierControl = 1 };

struct Message {
  MessageKind kind = MessageKind::Other;
  uint32_t param = 0;
  uint32_t modifiers = ModifierNone;  // key-down: the KeyModifier bits
  std::string text{};  // file dropped: its path
  int32_t width = 0, height = 0;  // resized: the client area's new size
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Message queue. MessagePending tells whether one is waiting without removing it; NextMessage removes the
  // next one (waiting if there is none). A posted quit is delivered after the messages already queued.
  virtual bool MessagePending() = 0;
  virtual Message NextMessage() = 0;
  virtual void PostQuit(uint32_t exitCode) = 0;
  virtual void DefaultWindowProc(const Message& message) = 0;

  // Drawing into the client image; nothing reaches the screen before Present.
  // The frame (`size`, rows size.stride cells apart) into the client rows from 30 on.
  virtual void PutFrame(const uint32_t* frameBuffer, FrameSize size) = 0;
  virtual void DrawLabel(const char* text, size_t length) = 0;  // at (10, 10), opaque, every character drawn
  // The info line at (InfoX, 10); an empty text takes it away. Platforms without one ignore it.
  virtual void DrawInfo(const std::string&) {}
  virtual void ClearStrip() = 0;                             // rows 0..29 black
  // Between a window and the whole screen (F11); a resize message follows. Platforms without one ignore it.
  virtual void ToggleFullScreen() {}
  virtual void Present() = 0;                                // shows the whole client image

  virtual void Sleep(unsigned milliseconds) = 0;
  // A steady clock in milliseconds, for the frame rate of the info line; 0 where there is none.
  virtual double ClockMs() { return 0.0; }

  // Modal to the window. ChooseModelFile returns false on cancel; ShowMessage waits until it is dismissed.
  virtual bool ChooseModelFile(std::string& path) = 0;
  virtual void ShowMessage(const char* text) = 0;
};

}  // namespace kalvor
