// Where the tests find the shared model corpus and the project's own files.
#pragma once

#include <string>

namespace kalvor::testing {

inline std::string SharedModel(const std::string& name) { return std::string(KALVOR_SHARED_MODELS) + "/" + name; }
inline std::string SourcePath(const std::string& relative) { return std::string(KALVOR_SOURCE_DIR) + "/" + relative; }

}  // namespace kalvor::testing
