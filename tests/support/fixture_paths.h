// Where the tests find the project's own files, the test models written at build time, and the corpus of
// real-world model files (the folder of the CMake cache variable KALVOR_MODELS, which may be absent).
#pragma once

#include <string>

namespace kalvor::testing {

inline std::string SourcePath(const std::string& relative) { return std::string(KALVOR_SOURCE_DIR) + "/" + relative; }
// large.3ds or many_objects.3ds, written by make_samples --test-models before the tests are built.
inline std::string GeneratedModel(const std::string& name) { return std::string(KALVOR_BINARY_DIR) + "/models/" + name; }
inline std::string CorpusModel(const std::string& name) { return std::string(KALVOR_MODELS) + "/" + name; }

// True when the corpus folder exists; otherwise CorpusMissing() is the one-line reason to skip.
bool CorpusPresent();
std::string CorpusMissing();

}  // namespace kalvor::testing

// Ends a test that reads the corpus as skipped when there is none.
#define KALVOR_SKIP_WITHOUT_CORPUS()                                                         \
  do {                                                                                       \
    if (!::kalvor::testing::CorpusPresent()) GTEST_SKIP() << ::kalvor::testing::CorpusMissing(); \
  } while (0)
