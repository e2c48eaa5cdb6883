// The drawing modes as the programs' texts show them: trimmed labels and the list of the help texts.
#pragma once

#include <string>

#include "pipeline/render_modes.h"

namespace kalvor {

// The mode's label without the spaces that pad it to 36 characters.
std::string TrimmedModeLabel(RenderMode mode);

// One line per mode: its number and its label, the start mode marked "(the viewer starts here)".
std::string ModeListHelp();

}  // namespace kalvor
