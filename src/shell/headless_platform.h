// The platform without a window: the null back end the headless renderer runs on, and the tests wherever they
// need no scripted message arrivals. Messages come from a queue the caller fills; frames, labels and presents
// are kept or counted, never shown; sleeping returns at once; the chooser answers with a preset path or
// cancels; shown messages are recorded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "shell/platform.h"

namespace kalvor {

class HeadlessPlatform final : public Platform {
 public:
  // Queues a message behind the ones already waiting.
  void Post(const Message& message) { queue_.push_back(message); }
  // What ChooseModelFile answers; empty: the choice is cancelled.
  void SetChosenPath(std::string path) { chosenPath_ = std::move(path); }

  bool MessagePending() override { return !queue_.empty(); }
  // With nothing queued there is nothing to wait for: the run ends as if quit with exit code 0.
  Message NextMessage() override;
  void PostQuit(uint32_t exitCode) override { queue_.push_back(Message{MessageKind::Quit, exitCode}); }
  void DefaultWindowProc(const Message&) override {}

  void PutFrame(const uint32_t* frameBuffer, FrameSize size) override;
  void DrawLabel(const char* text, size_t length) override { label_.assign(text, length); }
  void ClearStrip() override { ++stripClears_; }
  void Present() override { ++presents_; }

  void Sleep(unsigned) override {}

  bool ChooseModelFile(std::string& path) override;
  void ShowMessage(const char* text) override { messages_.emplace_back(text); }

  const uint32_t* LastFrame() const { return lastFrame_; }
  FrameSize LastFrameSize() const { return lastFrameSize_; }
  int FramesPut() const { return framesPut_; }
  const std::string& Label() const { return label_; }
  int StripClears() const { return stripClears_; }
  int Presents() const { return presents_; }
  const std::vector<std::string>& Messages() const { return messages_; }

 private:
  std::deque<Message> queue_;
  std::string chosenPath_;
  const uint32_t* lastFrame_ = nullptr;
  FrameSize lastFrameSize_;
  int framesPut_ = 0;
  std::string label_;
  int stripClears_ = 0;
  int presents_ = 0;
  std::vector<std::string> messages_;
};

}  // namespace kalvor
