// How many threads draw a frame when --threads is not given.
#pragma once

namespace kalvor {

// Without --threads: every processor the program may run on.
int DefaultThreadCount();

}  // namespace kalvor
