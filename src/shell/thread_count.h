// The thread count every program takes (--threads N): how many threads draw a frame.
#pragma once

namespace kalvor {

// A whole decimal number 1 .. 256 (no sign, no spaces); false for anything else, threads unchanged.
bool ParseThreadCount(const char* text, int& threads);

// Without --threads: every processor the program may run on.
int DefaultThreadCount();

}  // namespace kalvor
