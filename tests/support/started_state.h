// A viewer state after start-up with a model, for the shell's tests (they link the shell).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "shell/session.h"
#include "shell/startup.h"
#include "shell/viewer_state.h"

namespace kalvor::testing {

// A state holding the same values as `state`, with a renderer of its own that draws on one thread until
// SetThreads.
inline std::unique_ptr<ViewerState> CloneState(const ViewerState& state) {
  auto clone = std::make_unique<ViewerState>();
  static_cast<ViewerValues&>(*clone) = state;
  return clone;
}

// The model at `path` loaded as the viewer loads it, then the start-up sequence.
inline std::unique_ptr<ViewerState> StartedState(const std::string& path) {
  auto state = std::make_unique<ViewerState>();
  EXPECT_EQ(LoadModel(*state, path.c_str()), ModelFileStatus::Loaded) << path;
  RunStartupSequence(*state);
  return state;
}

}  // namespace kalvor::testing
