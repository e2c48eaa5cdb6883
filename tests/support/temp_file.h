// A file of given bytes in the test's temporary directory, removed again at the end of the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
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

}  // namespace kalvor::testing
