#include "shell/startup.h"

namespace kalvor {

void RunStartupSequence(ViewerState& state) { state.view.scale = 337.0f; }

}  // namespace kalvor
