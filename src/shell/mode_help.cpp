/*
 * Turns the fixed-width mode labels into trimmed text and builds the numbered help list from them.
 */
#include "shell/mode_help.h"

#include <cstdio>

#include "pipeline/view_state.h"

namespace kalvor {

std::string TrimmedModeLabel(RenderMode mode) {
  std::string label(ModeLabel(mode), ModeNameLength);
  // For an all-blank label the search gives npos, and npos + 1 wraps to 0, so the whole label is
  // erased.
  label.erase(label.find_last_not_of(' ') + 1);
  return label;
}

std::string ModeListHelp() {
  const RenderMode start = ViewState{}.mode;
  std::string text;
  for (int m = 0; m < ModeCount; ++m) {
    char line[96];
    std::snprintf(line, sizeof line, "  %2d  %s%s\n", m, TrimmedModeLabel(ModeAt(m)).c_str(),
                  ModeAt(m) == start ? "  (the viewer starts here)" : "");
    text += line;
  }
  return text;
}

}  // namespace kalvor
