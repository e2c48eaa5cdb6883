// Writing a file so that a reader never sees half of it: the bytes go to a temporary beside the target, which
// is then renamed over it. A failure leaves the target as it was and no temporary behind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kalvor {

// Writes `bytes` to `path` through a temporary in the same folder (mode 0644). An existing target that is not
// a regular file (a device such as /dev/null, a FIFO) is written in place, as renaming over it would replace
// the node itself. False, with the reason in `error`, on any failure.
bool WriteFileSafely(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

}  // namespace kalvor
