/*
 * Checks whether the corpus path set at build time names a folder, and words the reason to skip
 * otherwise.
 */
#include "support/fixture_paths.h"

#include <sys/stat.h>

namespace kalvor::testing {

bool CorpusPresent() {
  struct stat info;
  return stat(KALVOR_MODELS, &info) == 0 && S_ISDIR(info.st_mode);
}

std::string CorpusMissing() {
  return std::string("no model corpus at ") + KALVOR_MODELS + "; configure with -DKALVOR_MODELS=FOLDER to run this test";
}

}  // namespace kalvor::testing
