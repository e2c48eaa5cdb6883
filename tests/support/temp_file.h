// A file of given bytes in the test's temporary directory, or a directory of the test's own, removed again at
// the end of the test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace kalvor::testing {

struct TempFile {
  std::string path;
  TempFile(const std::string& name, const std::string& bytes) : path(::testing::TempDir() + name) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  ~TempFile() { std::remove(path.c_str()); }
};

// Empty `path` when the directory could not be made.
struct ScratchDir {
  std::string path;
  ScratchDir() {
    char pattern[] = "/tmp/kalvor_scratch_XXXXXX";
    if (mkdtemp(pattern) != nullptr) path = pattern;
  }
  ~ScratchDir() {
    if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
  }
};

}  // namespace kalvor::testing
