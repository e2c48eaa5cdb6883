/*
 * Answers the message, frame and file-choice calls from stored values, without a window.
 */
#include "shell/headless_platform.h"

namespace kalvor {

Message HeadlessPlatform::NextMessage() {
  if (queue_.empty()) return Message{MessageKind::Quit, 0};
  const Message message = queue_.front();
  queue_.pop_front();
  return message;
}

void HeadlessPlatform::PutFrame(const uint32_t* frameBuffer, FrameSize size) {
  // Only the pointer is kept, so LastFrame shows what the caller's buffer holds later, not a copy.
  lastFrame_ = frameBuffer;
  lastFrameSize_ = size;
  ++framesPut_;
}

bool HeadlessPlatform::ChooseModelFile(std::string& path) {
  if (chosenPath_.empty()) return false;
  path = chosenPath_;
  return true;
}

}  // namespace kalvor
