/*
 * Finds the samples folder relative to the program's own location, and returns an empty string
 * when any step fails.
 */
#include "shell/samples_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace kalvor {

std::string SamplesFolderFor(const std::string& executablePath) {
  const size_t slash = executablePath.rfind('/');
  if (slash == std::string::npos) return {};
  // "/usr/bin/kalvor" gives "/usr/bin/../share/kalvor/samples"; the ".." stays in the result.
  const std::string folder = executablePath.substr(0, slash) + "/../share/kalvor/samples";
  struct stat info;
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return {};
  return folder;
}

std::string SamplesFolder() {
  std::vector<char> path(4096);
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  // readlink adds no terminator and cuts a long path silently, so a completely filled buffer
  // counts as failure.
  if (length <= 0 || static_cast<size_t>(length) >= path.size()) return {};
  return SamplesFolderFor(std::string(path.data(), static_cast<size_t>(length)));
}

}  // namespace kalvor
