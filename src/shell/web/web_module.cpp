// The entry points of the WebAssembly module, called by the page's script and by the tests and the bench in
// Node. One viewer lives for the module's life; the page drives its frame loop one pass per animation frame.
// Model files reach the module through its in-memory file system: the script writes the file there and
// names it to kalvor_load_model, which loads it as every front end does (LoadModel).
#include <emscripten.h>

#include <memory>
#include <vector>

#include "render/mesh_text.h"
#include "render/render_bench.h"
#include "shell/frame_loop.h"
#include "shell/model_file.h"
#include "shell/session.h"
#include "shell/startup.h"
#include "shell/web/web_platform.h"

namespace kalvor::web {
namespace {

struct WebViewer {
  ViewerState state;
  WebPlatform platform;
  bool started = false;
  std::vector<uint8_t> meshText;
};

WebViewer& Viewer() {
  static const std::unique_ptr<WebViewer> viewer = std::make_unique<WebViewer>();
  return *viewer;
}

// The first half of a frame loop pass: render, advance the counter, present with the mode name.
void PresentNextFrame(WebViewer& viewer) {
  RenderNextFrame(viewer.state);
  viewer.platform.PutFrame(viewer.state.targets.FrameBuffer);
  viewer.platform.DrawLabel(ModeLabel(viewer.state.view.mode), ModeNameLength);
  viewer.platform.Present();
}

}  // namespace
}  // namespace kalvor::web

using kalvor::web::Viewer;

extern "C" {

// 1 when the file at `path` became the model; 0 after showing the error text, the viewer unchanged. The first
// model runs the start-up sequence; a later one becomes the loaded model (which F2 restores), the object
// switches to it and its mesh is rebuilt; mode, zoom, trail, mapping, maps and lights stay.
EMSCRIPTEN_KEEPALIVE int kalvor_load_model(const char* path) {
  kalvor::web::WebViewer& viewer = Viewer();
  kalvor::ViewerState& state = viewer.state;
  if (kalvor::LoadModel(state, path) != kalvor::ModelFileStatus::Loaded) {
    viewer.platform.ShowMessage(kalvor::ModelErrorText);
    return 0;
  }
  if (viewer.started) {
    state.view.object = kalvor::ShownObject::LoadedModel;
    kalvor::RebuildMesh(state, state.view.object);
  } else {
    kalvor::RunStartupSequence(state);
    viewer.started = true;
  }
  return 1;
}

// Every Tab from now on seeds its lights with `seed` instead of the clock, as kalvor_render --seed does.
EMSCRIPTEN_KEEPALIVE void kalvor_fix_seed(uint32_t seed) {
  Viewer().state.fixedSeed = true;
  Viewer().state.seed = static_cast<uint16_t>(seed);
}

// A key handled at once by the window procedure (the testing hook's keys before the first frame).
EMSCRIPTEN_KEEPALIVE void kalvor_press_key(uint32_t virtualKey) {
  const kalvor::Message message{kalvor::MessageKind::KeyDown, virtualKey};
  kalvor::ViewerWindowProc(Viewer().platform, Viewer().state, message);
}

// A key queued for the frame loop, which takes at most one per pass.
EMSCRIPTEN_KEEPALIVE void kalvor_post_key(uint32_t virtualKey) { Viewer().platform.PostKey(virtualKey); }

// One pass of the frame loop: render, advance, present, then at most one queued message. 1 once the quit
// message has been taken (Escape): the loop must stop.
EMSCRIPTEN_KEEPALIVE int kalvor_frame_loop_pass() {
  kalvor::web::WebViewer& viewer = Viewer();
  kalvor::web::PresentNextFrame(viewer);
  if (!viewer.platform.MessagePending()) return 0;
  const kalvor::Message message = viewer.platform.NextMessage();
  if (message.kind == kalvor::MessageKind::Quit) return 1;
  kalvor::ViewerWindowProc(viewer.platform, viewer.state, message);
  return 0;
}

// `frames` frames at once, nothing presented.
EMSCRIPTEN_KEEPALIVE void kalvor_render_frames(uint32_t frames) {
  for (uint32_t i = 0; i < frames; ++i) kalvor::RenderNextFrame(Viewer().state);
}

// `frames` frames at once, the last one presented.
EMSCRIPTEN_KEEPALIVE void kalvor_present_frames(uint32_t frames) {
  if (frames == 0) return;
  kalvor_render_frames(frames - 1);
  kalvor::web::PresentNextFrame(Viewer());
}

EMSCRIPTEN_KEEPALIVE const uint32_t* kalvor_frame_buffer() { return Viewer().state.targets.FrameBuffer; }
EMSCRIPTEN_KEEPALIVE const int32_t* kalvor_depth_buffer() { return Viewer().state.targets.DepthBuffer; }
EMSCRIPTEN_KEEPALIVE const uint32_t* kalvor_client_image() { return Viewer().platform.ClientImage(); }
EMSCRIPTEN_KEEPALIVE uint32_t kalvor_vertex_count() { return Viewer().state.mesh.VertexCount; }
EMSCRIPTEN_KEEPALIVE uint32_t kalvor_face_count() { return Viewer().state.mesh.FaceCount; }

// The mesh as kalvor_render --mesh writes it; its length in kalvor_mesh_text_length.
EMSCRIPTEN_KEEPALIVE const uint8_t* kalvor_mesh_text() {
  Viewer().meshText = kalvor::render::MeshText(Viewer().state.mesh);
  return Viewer().meshText.data();
}
EMSCRIPTEN_KEEPALIVE uint32_t kalvor_mesh_text_length() { return static_cast<uint32_t>(Viewer().meshText.size()); }

// kalvor_render --bench's lines on stdout for the `count` modes at `modes`, `frames` frames per timed run.
EMSCRIPTEN_KEEPALIVE void kalvor_bench(const uint8_t* modes, uint32_t count, uint32_t frames) {
  kalvor::render::Options options;
  for (uint32_t i = 0; i < count; ++i) options.benchModes.push_back(kalvor::ModeAt(modes[i]));
  options.benchFrames = frames;
  kalvor::render::RunBench(options, Viewer().state);
}

}  // extern "C"
