/*
 * Encodes a frame as PNG in memory, then looks for a free file name and writes the bytes there.
 * Encoding comes first, so a frame that cannot be encoded leaves no file behind.
 */
#include "shell/screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "shell/frame_png.h"

namespace kalvor {

namespace {

// Bounds the search for a name: the plain one, then "-1" to "-999".
constexpr int MaxAttempts = 1000;

}  // namespace

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    // A write that makes no progress counts as failure too; otherwise the loop could spin forever.
    if (put <= 0) return false;
    done += static_cast<size_t>(put);
  }
  return true;
}

std::string ScreenshotName(std::time_t when, int attempt) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string name = std::string("kalvor-") + stamp;
  if (attempt > 0) name += "-" + std::to_string(attempt);
  return name + ".png";
}

bool SaveScreenshot(const uint32_t* frame, FrameSize size, std::string& path, std::string& error) {
  std::vector<uint8_t> png;
  if (!EncodeFramePng(frame, size, png, error)) return false;
  // Read once, so that all attempts share one time stamp and differ only in their suffix.
  const std::time_t now = std::time(nullptr);
  for (int attempt = 0; attempt < MaxAttempts; ++attempt) {
    path = ScreenshotName(now, attempt);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // Only a taken name moves on to the next attempt; any other error, such as a folder without
    // write permission, ends the search.
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      error = std::strerror(errno);
      return false;
    }
    bool ok = WriteAll(fd, png);
    // Kept now because close and unlink may change errno before the message is made.
    int failure = errno;
    if (close(fd) != 0 && ok) {
      ok = false;
      failure = errno;
    }
    if (ok) return true;
    unlink(path.c_str());  // no half-written picture left behind
    error = std::strerror(failure);
    return false;
  }
  error = "every name for this second is taken";
  return false;
}

}  // namespace kalvor
