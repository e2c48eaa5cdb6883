// Writes the sample models into a folder (default: samples), or with --test-models the models the tests
// generate at build time (large.3ds, many_objects.3ds) into the given folder.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "support/sample_models.h"

int main(int argc, char** argv) {
  const bool testModels = argc > 1 && std::strcmp(argv[1], "--test-models") == 0;
  if (testModels && argc != 3) {
    std::fprintf(stderr, "usage: make_samples [FOLDER] | make_samples --test-models FOLDER\n");
    return 2;
  }
  const std::string folder = testModels ? argv[2] : argc > 1 ? argv[1] : "samples";
  const std::vector<kalvor::testing::SampleModel> models =
      testModels ? kalvor::testing::TestModels() : kalvor::testing::SampleModels();
  for (const kalvor::testing::SampleModel& model : models) {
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
