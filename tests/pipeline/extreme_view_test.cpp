// Every drawing mode at the zoom extremes: from 40 presses of F4 (the object shrinks to one pixel) to 40
// presses of F3 (most corners leave the 16-bit range and project to -32768). Runs through the real start-up
// and key commands. A frame must finish and must write nothing but the two targets: ASan sees a write that
// leaves the whole state, the comparisons below see one that lands in a neighbouring array of it.
//
// The normal run takes a subset of zoom levels and frames; KALVOR_FULL_SWEEP=1 runs every level from -40 to 40
// with all 256 frames of every mode (the FullSweep cases, skipped otherwise).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "support/test_frame.h"
#include "pipeline/frame_renderer.h"
#include "pipeline/transform_projection.h"
#include "shell/key_commands.h"
#include "shell/model_file.h"
#include "shell/startup.h"
#include "shell/viewer_state.h"
#include "support/fixture_paths.h"

namespace kalvor {
namespace {

constexpr int FramesPerTurn = 256;

std::string SampleModelPath() { return testing::SourcePath("samples/torus.3ds"); }

struct ViewCase {
  int object;      // 0 the sample model, 1 the heart, 2 the tetrahedron (presses of F2)
  int firstLevel;  // zoom level: presses of F3 when positive, of F4 when negative
  int lastLevel;
  bool full;       // every frame of every mode, only with KALVOR_FULL_SWEEP=1
};

void PrintTo(const ViewCase& c, std::ostream* os) {
  *os << "object " << c.object << ", zoom " << c.firstLevel << " to " << c.lastLevel << (c.full ? ", full" : "");
}

std::string CaseName(const ::testing::TestParamInfo<ViewCase>& info) {
  static const char* const objects[] = {"Model", "Heart", "Tetrahedron"};
  auto level = [](int l) { return (l < 0 ? "Minus" : "Plus") + std::to_string(std::abs(l)); };
  std::string name = std::string(objects[info.param.object]) + "Zoom" + level(info.param.firstLevel);
  if (info.param.lastLevel != info.param.firstLevel) name += "To" + level(info.param.lastLevel);
  return name;
}

// Modes drawn on every frame of a turn in the normal run: a triangle, the two line kinds and the points.
bool EveryFrame(int mode) { return mode == 0 || mode == 1 || mode == 9 || mode == 13; }

bool DepthUntouched(const RenderTargets& targets) {
  for (int i = 0; i < FramePixels; ++i) {
    if (targets.DepthBuffer[i] != IntegerDepthClear) return false;
  }
  return true;
}

int WhitePixels(const RenderTargets& targets) {
  int n = 0;
  for (int i = 0; i < FramePixels; ++i) n += targets.FrameBuffer[i] == 0xFFFFFFFFu;
  return n;
}

// Corners of the current frame's faces whose screen x or y took the out-of-range value.
int ClampedCorners(const ViewerState& state) {
  int n = 0;
  ProjectedFace pf;
  for (int f = 0; f < state.mesh.FaceCount; ++f) {
    ProjectFace(state.mesh, state.mesh.Faces[f], ProjectionFor(state.view.scale, state.targets.Size()), pf);
    for (ScreenPoint p : pf.point) n += PointX(p) == INT16_MIN || PointY(p) == INT16_MIN;
  }
  return n;
}

// The mesh arrays that drawing only reads, compared whole (past the counts too).
bool SameSceneArrays(const Mesh& a, const Mesh& b) {
  return a.VertexCount == b.VertexCount && a.FaceCount == b.FaceCount &&
         std::memcmp(a.Vertices.data(), b.Vertices.data(), a.Vertices.size() * sizeof a.Vertices[0]) == 0 &&
         std::memcmp(a.Faces.data(), b.Faces.data(), a.Faces.size() * sizeof a.Faces[0]) == 0 &&
         std::memcmp(a.FaceNormals.data(), b.FaceNormals.data(), a.FaceNormals.size() * sizeof a.FaceNormals[0]) == 0 &&
         std::memcmp(a.VertexNormals.data(), b.VertexNormals.data(), a.VertexNormals.size() * sizeof a.VertexNormals[0]) == 0 &&
         std::memcmp(a.TexCoords.data(), b.TexCoords.data(), a.TexCoords.size() * sizeof a.TexCoords[0]) == 0;
}

class ExtremeViewTest : public ::testing::TestWithParam<ViewCase> {
 protected:
  void SetUp() override {
    if (GetParam().full && std::getenv("KALVOR_FULL_SWEEP") == nullptr) {
      GTEST_SKIP() << "set KALVOR_FULL_SWEEP=1 for the full sweep";
    }
    state_ = std::make_unique<ViewerState>();  // ~17 MB: on the heap
    state_->fixedSeed = true;
    const std::string path = SampleModelPath();
    ASSERT_EQ(ReadModelFile(path.c_str(), state_->image.bytes), ModelFileStatus::Loaded) << path;
    RunStartupSequence(*state_);
    for (int i = 0; i < GetParam().object; ++i) RunKeyCommand(*state_, KeyF2);
    ASSERT_EQ(static_cast<int>(state_->view.object), GetParam().object);
    ASSERT_GT(state_->mesh.FaceCount, 0);
    mapsBefore_ = std::make_unique<SurfaceMaps>(state_->maps);
    meshBefore_ = std::make_unique<Mesh>(state_->mesh);
    lightsBefore_ = state_->lights;
    spanBefore_ = state_->raster.floatDepthSpan;
  }

  void ZoomTo(int level) {
    const float scaleBefore = state_->view.scale;
    while (zoom_ < level) RunKeyCommand(*state_, KeyF3), ++zoom_;
    while (zoom_ > level) RunKeyCommand(*state_, KeyF4), --zoom_;
    if (level != 0) {
      ASSERT_NE(state_->view.scale, scaleBefore);
    }
  }

  void SetMode(int mode) {
    while (ModeIndex(state_->view.mode) != mode) ASSERT_EQ(RunKeyCommand(*state_, KeySpace), KeyEffect::ClearStrip);
  }

  void RenderFrameAt(uint32_t counter) {
    ViewerState& s = *state_;
    s.frameCounter = counter;
    s.renderer.Render(s.view, s.frameCounter, s.mesh, s.maps, s.targets, s.raster);
  }

  // Draws `mode` at the current zoom: all frames of a turn, or every 16th, each mode from its own offset.
  void DrawTurn(int mode, bool allFrames, int level) {
    SetMode(mode);
    const int step = allFrames ? 1 : 16;
    for (int f = 0; f < FramesPerTurn; f += step) {
      const uint32_t counter = static_cast<uint32_t>((f + (allFrames ? 0 : 5 * mode)) % FramesPerTurn);
      RenderFrameAt(counter);
      if (mode == 0 || mode == 13) {
        ASSERT_TRUE(DepthUntouched(state_->targets)) << "mode " << mode << " level " << level << " frame " << counter;
      }
      if (mode == 0 && level == -40) {
        // 0.045 pixels per unit: every corner lands on the centre pixel.
        ASSERT_EQ(WhitePixels(state_->targets), 1) << "frame " << counter;
        ASSERT_EQ(state_->targets.FrameBuffer[337 * FrameWidth + 600], 0xFFFFFFFFu) << "frame " << counter;
      }
    }
    const ViewerState& s = *state_;
    ASSERT_EQ(std::memcmp(&s.maps, mapsBefore_.get(), sizeof(SurfaceMaps)), 0) << "mode " << mode << " wrote a map";
    ASSERT_TRUE(SameSceneArrays(s.mesh, *meshBefore_)) << "mode " << mode << " wrote the mesh store";
    ASSERT_EQ(std::memcmp(&s.lights, &lightsBefore_, sizeof(Lights)), 0) << "mode " << mode;
    ASSERT_EQ(s.raster.floatDepthSpan, spanBefore_) << "mode " << mode;
    ASSERT_EQ(ModeIndex(s.view.mode), mode);
  }

  std::unique_ptr<ViewerState> state_;
  std::unique_ptr<SurfaceMaps> mapsBefore_;
  std::unique_ptr<Mesh> meshBefore_;
  Lights lightsBefore_{};
  FloatDepthFillFn spanBefore_ = nullptr;
  int zoom_ = 0;
};

TEST_P(ExtremeViewTest, EveryModeFinishesInsideItsTargets) {
  const ViewCase& c = GetParam();
  for (int level = c.firstLevel; level <= c.lastLevel; ++level) {
    ASSERT_NO_FATAL_FAILURE(ZoomTo(level));
    if (level == 40) {
      RenderFrameAt(0);
      EXPECT_GT(ClampedCorners(*state_), 0) << "zoom 40 should push corners out of the 16-bit range";
    }
    for (int mode = 0; mode < ModeCount; ++mode) {
      ASSERT_NO_FATAL_FAILURE(DrawTurn(mode, c.full || EveryFrame(mode), level)) << "zoom level " << level;
    }
  }
}

std::vector<ViewCase> SubsetCases() {
  std::vector<ViewCase> cases;
  for (int object = 0; object < 3; ++object) {
    for (int level : {-40, -20, -8, 0, 8, 20, 24, 32, 40}) cases.push_back({object, level, level, false});
  }
  return cases;
}

std::vector<ViewCase> FullSweepCases() {
  std::vector<ViewCase> cases;
  for (int object = 0; object < 3; ++object) {
    for (int first = -40; first <= 40; first += 9) cases.push_back({object, first, first + 8, true});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Subset, ExtremeViewTest, ::testing::ValuesIn(SubsetCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(FullSweep, ExtremeViewTest, ::testing::ValuesIn(FullSweepCases()), CaseName);

}  // namespace
}  // namespace kalvor
