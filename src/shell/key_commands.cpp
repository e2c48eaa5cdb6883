#include "shell/key_commands.h"

namespace kalvor {

KeyEffect RunKeyCommand(ViewerState&, uint32_t) { return KeyEffect::None; }

}  // namespace kalvor
