// The viewer's screenshot: the current frame as a PNG in the current directory, under a name made of the
// local date and time, never over an existing file.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "raster/raster_types.h"

namespace kalvor {

// "kalvor-YYYYMMDD-HHMMSS.png" for `when`, with "-N" before the extension for the Nth further try (0: none).
std::string ScreenshotName(std::time_t when, int attempt);

// Writes the frame under the first free name for the time now (created exclusively, so an existing file is
// never replaced); `path` receives the name. False, with the reason in `error`, when it cannot be written.
bool SaveScreenshot(const uint32_t* frame, FrameSize size, std::string& path, std::string& error);

// Writes every byte to the descriptor, going on after an interrupted write. False, with errno set, on failure.
bool WriteAll(int fd, const std::vector<uint8_t>& bytes);

}  // namespace kalvor
