// The entry points of the WebAssembly module, called by the page's script and by the tests and the bench in
// Node. One viewer lives for the module's life; the page drives its frame loop one pass per animation frame.
#include <emscripten.h>

#include <memory>
#include <vector>

#include "mesh_text.h"
#include "mode_bench.h"
#include "shell/frame_loop.h"
#include "shell/key_commands.h"
#include "shell/model_file.h"
#include "shell/startup.h"
#include "shell/web/web_platform.h"

namespace kalvor::web {
namespace {

struct WebViewer {
  ViewerState state;
  WebPlatform platform;
  bool started = false;
  std::vector<uint8_t> incoming;  // the next model file, written by the script
  std::vector<uint8_t> meshText;
};

WebViewer& Viewer() {
  static const std::unique_ptr<WebViewer> viewer = std::make_unique<WebViewer>();
  return *viewer;
}

// A model chosen after start-up: the loaded object becomes the new image and what depends on the mesh is
// rebuilt, as F2 does when it comes round to the loaded model; everything else stays.
void SwitchToLoadedModel(ViewerState& state) {
  state.view.object = 2;
  RunKeyCommand(state, KeyF2);
}

// The first half of a frame loop pass: render, advance the counter, present with the mode name.
void PresentNextFrame(WebViewer& viewer) {
  RenderFrames(viewer.state, 1);
  viewer.platform.PutFrame(viewer.state.targets.FrameBuffer);
  viewer.platform.DrawLabel(ModeNames + viewer.state.view.mode * ModeNameLength, ModeNameLength);
  viewer.platform.Present();
}

}  // namespace
}  // namespace kalvor::web

using kalvor::web::Viewer;

extern "C" {

// Room for a model file of `size` bytes; the script copies the file there, then calls kalvor_load_model.
EMSCRIPTEN_KEEPALIVE uint8_t* kalvor_model_buffer(uint32_t size) {
  Viewer().incoming.assign(size, 0);
  return Viewer().incoming.data();
}

// 1 when the file became the model (the first one runs the start-up sequence); 0 after showing the error
// text, the viewer unchanged.
EMSCRIPTEN_KEEPALIVE int kalvor_load_model() {
  kalvor::web::WebViewer& viewer = Viewer();
  if (!kalvor::StartsWithMainChunk(viewer.incoming.data(), viewer.incoming.size())) {
    viewer.incoming.clear();
    viewer.platform.ShowMessage(kalvor::ModelErrorText);
    return 0;
  }
  kalvor::ViewerState& state = viewer.state;
  state.modelBytes.swap(viewer.incoming);
  viewer.incoming.clear();
  state.image = kalvor::ModelImage{state.modelBytes.data(), static_cast<uint32_t>(state.modelBytes.size())};
  if (viewer.started) {
    kalvor::web::SwitchToLoadedModel(state);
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

// `frames` frames at once, the last one presented.
EMSCRIPTEN_KEEPALIVE void kalvor_present_frames(uint32_t frames) {
  if (frames == 0) return;
  kalvor::RenderFrames(Viewer().state, frames - 1);
  kalvor::web::PresentNextFrame(Viewer());
}

// `frames` frames at once, nothing presented.
EMSCRIPTEN_KEEPALIVE void kalvor_render_frames(uint32_t frames) { kalvor::RenderFrames(Viewer().state, frames); }

EMSCRIPTEN_KEEPALIVE const uint32_t* kalvor_frame_buffer() { return Viewer().state.targets.FrameBuffer; }
EMSCRIPTEN_KEEPALIVE const int32_t* kalvor_depth_buffer() { return Viewer().state.targets.DepthBuffer; }
EMSCRIPTEN_KEEPALIVE const uint32_t* kalvor_client_image() { return Viewer().platform.ClientImage(); }
EMSCRIPTEN_KEEPALIVE uint32_t kalvor_vertex_count() { return Viewer().state.mesh.VertexCount; }
EMSCRIPTEN_KEEPALIVE uint32_t kalvor_face_count() { return Viewer().state.mesh.FaceCount; }

// The mesh as kalvor_render --mesh writes it; its length in kalvor_mesh_text_length.
EMSCRIPTEN_KEEPALIVE const uint8_t* kalvor_mesh_text() {
  Viewer().meshText = kalvor::MeshText(Viewer().state.mesh);
  return Viewer().meshText.data();
}
EMSCRIPTEN_KEEPALIVE uint32_t kalvor_mesh_text_length() { return static_cast<uint32_t>(Viewer().meshText.size()); }

// kalvor_render --bench's lines on stdout for `count` modes from `modes`, `frames` frames per timed run.
EMSCRIPTEN_KEEPALIVE void kalvor_bench(const uint8_t* modes, uint32_t count, uint32_t frames) {
  kalvor::RunModeBench(Viewer().state, std::vector<uint8_t>(modes, modes + count), frames);
}

}  // extern "C"
