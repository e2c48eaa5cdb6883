// The samples and the generated test models converted into every format by the project's writers: OBJ and PLY
// read back into the 3DS original's store byte for byte (what --mesh writes); STL, which welds corners into
// vertices in order of first use, draws the same frames in every mode for a model without repeated positions.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <tuple>

#include "scene/mesh_reader_3ds.h"
#include "shell/mesh_text.h"
#include "shell/session.h"
#include "shell/startup.h"
#include "support/mesh_writers.h"
#include "support/sample_models.h"
#include "support/temp_file.h"

namespace kalvor {
namespace {

std::string AsString(const testing::Bytes& b) { return std::string(b.begin(), b.end()); }

// The model at `path`, read whole, started as the viewer starts it.
std::unique_ptr<ViewerState> Started(const std::string& path) {
  auto state = std::make_unique<ViewerState>();
  state->capacity = MaxCapacity;
  state->fixedSeed = true;
  EXPECT_EQ(LoadModel(*state, path.c_str()), ModelFileStatus::Loaded) << path;
  RunStartupSequence(*state);
  return state;
}

bool RepeatsAPosition(const MeshGeometry& g) {
  std::set<std::tuple<uint32_t, uint32_t, uint32_t>> seen;
  for (const Float3& v : g.vertices) {
    uint32_t b[3];
    std::memcpy(b, &v, sizeof b);
    if (!seen.insert({b[0], b[1], b[2]}).second) return true;
  }
  return false;
}

bool SameFrame(ViewerState& a, ViewerState& b) {
  RenderNextFrame(a);
  RenderNextFrame(b);
  const size_t pixels = static_cast<size_t>(a.targets.Size().width) * a.targets.Size().height;
  return std::memcmp(a.targets.FrameBuffer, b.targets.FrameBuffer, pixels * 4) == 0 &&
         std::memcmp(a.targets.DepthBuffer, b.targets.DepthBuffer, pixels * 4) == 0;
}

TEST(ConvertedModels, ReadBackAsTheir3dsOriginals) {
  std::vector<testing::SampleModel> models = testing::SampleModels();
  for (testing::SampleModel& m : testing::TestModels()) models.push_back(std::move(m));
  const testing::ScratchDir dir;
  ASSERT_FALSE(dir.path.empty());
  int stlCompared = 0;
  for (const testing::SampleModel& model : models) {
    SCOPED_TRACE(model.fileName);
    const std::string original = dir.path + "/" + model.fileName;
    { std::ofstream(original, std::ios::binary) << AsString(model.bytes); }
    auto reference = Started(original);
    const std::vector<uint8_t> referenceText = MeshText(reference->mesh);
    const bool distinct = !RepeatsAPosition(reference->model);
    for (const testing::ConvertedFile& file : testing::WriteEveryForm(reference->model)) {
      SCOPED_TRACE(file.suffix);
      const std::string path = dir.path + "/converted" + file.suffix;
      { std::ofstream(path, std::ios::binary) << AsString(file.bytes); }
      auto converted = Started(path);
      if (file.suffix.find(".stl") == std::string::npos) {
        EXPECT_TRUE(MeshText(converted->mesh) == referenceText);
        continue;
      }
      if (!distinct) continue;
      ++stlCompared;
      for (int m = 0; m < ModeCount; ++m) {
        reference->view.mode = converted->view.mode = ModeAt(m);
        reference->frameCounter = converted->frameCounter = 37;
        EXPECT_TRUE(SameFrame(*reference, *converted)) << "mode " << m;
      }
    }
  }
  EXPECT_GT(stlCompared, 0) << "no model without repeated positions";
}

}  // namespace
}  // namespace kalvor
