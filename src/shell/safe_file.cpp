/*
 * Replaces a file's content through a temporary and a rename, or writes straight into a target
 * that exists but is not a regular file. Both routes share WriteAll and report the first failure
 * as errno text.
 */
#include "shell/safe_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shell/screenshot.h"

namespace kalvor {
namespace {

bool Fail(std::string& error, int code) {
  error = std::strerror(code);
  return false;
}

bool WriteInPlace(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return Fail(error, errno);
  bool ok = WriteAll(fd, bytes);
  // Saved before close, which may overwrite errno; the value matters only when the write failed.
  int code = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    code = errno;
  }
  return ok || Fail(error, code);
}

}  // namespace

bool WriteFileSafely(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  struct stat info;
  if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return WriteInPlace(path, bytes, error);
  std::string temp = path + ".XXXXXX";
  // The temporary must be in the target's folder, because rename cannot cross file systems.
  const int fd = mkstemp(&temp[0]);
  if (fd < 0) return Fail(error, errno);
  // mkstemp creates the file readable by its owner only, hence the explicit mode.
  bool ok = WriteAll(fd, bytes) && fchmod(fd, 0644) == 0;
  int code = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    code = errno;
  }
  if (ok && rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    code = errno;
  }
  if (ok) return true;
  unlink(temp.c_str());
  return Fail(error, code);
}

}  // namespace kalvor
