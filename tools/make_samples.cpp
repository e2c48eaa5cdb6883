// Writes the sample models into a folder (default: samples).
#include <cstdio>
#include <fstream>
#include <string>

#include "support/sample_models.h"

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : "samples";
  for (const kalvor::testing::SampleModel& model : kalvor::testing::SampleModels()) {
    const std::string path = folder + "/" + model.fileName;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(model.bytes.data()), static_cast<std::streamsize>(model.bytes.size()));
    out.close();
    if (!out) {
      std::fprintf(stderr, "make_samples: cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s: %zu bytes\n", path.c_str(), model.bytes.size());
  }
  return 0;
}
