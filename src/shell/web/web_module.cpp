// The entry points of the WebAssembly module, called by the page's script and by the tests and the bench in
// Node. One viewer lives for the module's life. The page drives its frame loop from the browser's main thread,
// which must never wait: a frame is begun (kalvor_begin_frames), polled (kalvor_frames_done) on later animation
// frames, then finished (kalvor_finish_frame: presented, and one queued key taken). In the threaded module the
// frame is drawn on a frame thread of its own, which takes part in the frame with the renderer's pool; the
// single-thread module draws it inside kalvor_begin_frames. The viewer's state is touched by the main thread only
// while no frame is being drawn.
// Model files reach the module through its in-memory file system: the script writes the files there and names
// the model to kalvor_load_model, which loads it as every front end does (LoadModel).
#include <emscripten.h>

#include <memory>
#include <string>
#include <vector>

#ifdef __EMSCRIPTEN_PTHREADS__
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#endif

#include "raster/span_choice.h"
#include "shell/bench.h"
#include "shell/frame_loop.h"
#include "shell/frame_size.h"
#include "shell/info_line.h"
#include "shell/key_commands.h"
#include "shell/load_warning.h"
#include "shell/mesh_text.h"
#include "shell/model_file.h"
#include "shell/session.h"
#include "shell/startup.h"
#include "shell/web/web_platform.h"

namespace kalvor::web {
namespace {

#ifdef __EMSCRIPTEN_PTHREADS__
// The thread that draws the frames the main thread asks for, so that the main thread never waits for one.
class FrameThread {
 public:
  explicit FrameThread(ViewerState& state) : state_(state), thread_([this] { Serve(); }) {}
  ~FrameThread() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

  // Only while Done(): the state is the frame thread's until the frames are drawn.
  void Begin(uint32_t frames) {
    done_.store(false, std::memory_order_relaxed);
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      frames_ = frames;
    }
    wake_.notify_one();
  }
  bool Done() const { return done_.load(std::memory_order_acquire); }

 private:
  void Serve() {
    for (;;) {
      uint32_t frames = 0;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || frames_ > 0; });
        if (stopping_) return;
        frames = frames_;
        frames_ = 0;
      }
      for (uint32_t i = 0; i < frames; ++i) RenderNextFrame(state_);
      done_.store(true, std::memory_order_release);
    }
  }

  ViewerState& state_;
  std::mutex mutex_;
  std::condition_variable wake_;
  uint32_t frames_ = 0;
  bool stopping_ = false;
  std::atomic<bool> done_{true};
  std::thread thread_;  // last: starts once the rest is set up
};
#endif

struct WebViewer {
  // The widest mapped triangles of the build: the eight-lane ones (two 128-bit forms each), the same bytes.
  WebViewer() { MappedTrianglesOf(DefaultMapLanes()).GiveTo(state.raster); }
  ViewerState state;
  WebPlatform platform;
  bool started = false;
  FrameRate rate;
  bool infoShown = false;
  uint32_t shownFrame = 0;  // the counter of the frame presented last
  std::string text;         // the last text handed out (mesh text, load warning)
#ifdef __EMSCRIPTEN_PTHREADS__
  std::unique_ptr<FrameThread> frameThread;
#endif
};

WebViewer& Viewer() {
  static const std::unique_ptr<WebViewer> viewer = std::make_unique<WebViewer>();
  return *viewer;
}

// What a frame loop pass presents: the frame, the mode name and, while it is on, the info line.
void PresentFrame(WebViewer& viewer) {
  ViewerState& state = viewer.state;
  viewer.shownFrame = (state.frameCounter + 255) % 256;
  viewer.platform.PutFrame(state.targets.FrameBuffer, state.targets.Size());
  viewer.platform.DrawLabel(ModeLabel(state.view.mode), ModeNameLength);
  if (state.info || viewer.infoShown) {
    viewer.platform.DrawInfo(state.info ? InfoLineText(state, viewer.rate.PerSecond()) : "");
  }
  viewer.infoShown = state.info;
  viewer.platform.Present();
  viewer.rate.FramePresented(viewer.platform.ClockMs());
}

const uint8_t* HandOut(std::string text) {
  Viewer().text = std::move(text);
  return reinterpret_cast<const uint8_t*>(Viewer().text.c_str());
}

}  // namespace
}  // namespace kalvor::web

using kalvor::web::Viewer;

extern "C" {

// 1 when the file at `path` became the model; 0 after showing the error text, the viewer unchanged. The first
// model runs the start-up sequence; a later one becomes the loaded model (which F2 restores), the object
// switches to it and its mesh is rebuilt; mode, zoom, trail, mapping, maps and lights stay. Only while no
// frame is being drawn.
EMSCRIPTEN_KEEPALIVE int kalvor_load_model(const char* path) {
  kalvor::web::WebViewer& viewer = Viewer();
  kalvor::ViewerState& state = viewer.state;
  const kalvor::ModelFileStatus status =
      viewer.started ? kalvor::SwitchModel(state, path) : kalvor::LoadModel(state, path);
  if (status != kalvor::ModelFileStatus::Loaded) {
    viewer.platform.ShowMessage(kalvor::ModelErrorText);
    return 0;
  }
  if (!viewer.started) {
    kalvor::RunStartupSequence(state);
    viewer.started = true;
  }
  return 1;
}

// The warning of the last model read when the store does not show all of it (empty when it does), as the
// desktop prints it but without the desktop's option for a larger store, which the page does not have; its
// length in kalvor_text_length.
EMSCRIPTEN_KEEPALIVE const uint8_t* kalvor_load_warning() {
  const kalvor::ViewerState& state = Viewer().state;
  return kalvor::web::HandOut(
      kalvor::LoadWarning(kalvor::ModelName(state.modelPath), state.meshReport, state.mesh, ""));
}

// Every Tab from now on seeds its lights with `seed` instead of the clock, as kalvor_render --seed does.
EMSCRIPTEN_KEEPALIVE void kalvor_fix_seed(uint32_t seed) {
  Viewer().state.fixedSeed = true;
  Viewer().state.seed = static_cast<uint16_t>(seed);
}

// The threads drawing each frame, 1 .. 256, before the first frame; the threaded module only (the other draws
// on one). The threaded module needs as many of its workers started in advance.
EMSCRIPTEN_KEEPALIVE int kalvor_set_threads(int threads) {
  kalvor::ViewerState& state = Viewer().state;
  state.renderer.SetThreads(threads);
  return state.renderer.Threads();
}
EMSCRIPTEN_KEEPALIVE int kalvor_threads() { return Viewer().state.renderer.Threads(); }

// A key handled at once by the window procedure (the testing hook's keys, and every key of a page that is not
// running its loop). `modifiers`: the KeyModifier bits.
EMSCRIPTEN_KEEPALIVE void kalvor_press_key(uint32_t virtualKey) {
  const kalvor::Message message{kalvor::MessageKind::KeyDown, virtualKey};
  kalvor::ViewerWindowProc(Viewer().platform, Viewer().state, message);
}

// Space pressed until mode `mode` (0 .. 13) is reached, as kalvor_render --mode does; 0 (nothing pressed) for
// another number.
EMSCRIPTEN_KEEPALIVE int kalvor_press_space_until(int mode) {
  if (mode < 0 || mode >= kalvor::ModeCount) return 0;
  kalvor::PressSpaceUntil(Viewer().platform, Viewer().state, kalvor::ModeAt(mode));
  return 1;
}

// A key queued for the frame loop, which takes at most one per pass.
EMSCRIPTEN_KEEPALIVE void kalvor_post_key(uint32_t virtualKey) { Viewer().platform.PostKey(virtualKey); }

// Starts drawing `frames` frames (at least 1): on the frame thread in the threaded module, here in the other.
EMSCRIPTEN_KEEPALIVE void kalvor_begin_frames(uint32_t frames) {
  kalvor::web::WebViewer& viewer = Viewer();
#ifdef __EMSCRIPTEN_PTHREADS__
  if (!viewer.frameThread) viewer.frameThread = std::make_unique<kalvor::web::FrameThread>(viewer.state);
  viewer.frameThread->Begin(frames);
#else
  for (uint32_t i = 0; i < frames; ++i) kalvor::RenderNextFrame(viewer.state);
#endif
}

// 1 once the frames begun last are drawn (at once in the single-thread module).
EMSCRIPTEN_KEEPALIVE int kalvor_frames_done() {
#ifdef __EMSCRIPTEN_PTHREADS__
  const auto& thread = Viewer().frameThread;
  return !thread || thread->Done() ? 1 : 0;
#else
  return 1;
#endif
}

// The rest of a frame loop pass once the frame is drawn: present it, then take at most one queued key.
EMSCRIPTEN_KEEPALIVE void kalvor_finish_frame() {
  kalvor::web::WebViewer& viewer = Viewer();
  kalvor::web::PresentFrame(viewer);
  if (!viewer.platform.MessagePending()) return;
  kalvor::ViewerWindowProc(viewer.platform, viewer.state, viewer.platform.NextMessage());
}

// The page was paused: the frame rate starts counting again when frames come back.
EMSCRIPTEN_KEEPALIVE void kalvor_restart_rate() { Viewer().rate.Restart(); }

// The frame presented last: its counter (kalvor_render --frames shownFrame+1 draws it).
EMSCRIPTEN_KEEPALIVE uint32_t kalvor_shown_frame() { return Viewer().shownFrame; }

// The frame's size: the one source the page and the tools read it from. A new size takes effect from the next
// frame on, with the scale following the height as in a resized window; 0 (nothing changed) for a size out of
// range. Only while no frame is being drawn.
EMSCRIPTEN_KEEPALIVE uint32_t kalvor_frame_width() { return Viewer().state.targets.Size().width; }
EMSCRIPTEN_KEEPALIVE uint32_t kalvor_frame_height() { return Viewer().state.targets.Size().height; }
EMSCRIPTEN_KEEPALIVE uint32_t kalvor_frame_stride() { return Viewer().state.targets.Size().stride; }
EMSCRIPTEN_KEEPALIVE int kalvor_set_frame_size(uint32_t width, uint32_t height) {
  return kalvor::ResizeFrame(Viewer().state, static_cast<int>(width), static_cast<int>(height)) ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE uint32_t kalvor_client_width() { return Viewer().platform.ClientImageWidth(); }
EMSCRIPTEN_KEEPALIVE uint32_t kalvor_client_height() { return Viewer().platform.ClientImageHeight(); }
EMSCRIPTEN_KEEPALIVE const uint32_t* kalvor_frame_buffer() { return Viewer().state.targets.FrameBuffer; }
EMSCRIPTEN_KEEPALIVE const int32_t* kalvor_depth_buffer() { return Viewer().state.targets.DepthBuffer; }
EMSCRIPTEN_KEEPALIVE uint32_t kalvor_vertex_count() { return Viewer().state.mesh.VertexCount; }
EMSCRIPTEN_KEEPALIVE uint32_t kalvor_face_count() { return Viewer().state.mesh.FaceCount; }

// The mesh as kalvor_render --mesh writes it; its length in kalvor_text_length.
EMSCRIPTEN_KEEPALIVE const uint8_t* kalvor_mesh_text() {
  const std::vector<uint8_t> text = kalvor::MeshText(Viewer().state.mesh);
  return kalvor::web::HandOut(std::string(text.begin(), text.end()));
}
EMSCRIPTEN_KEEPALIVE uint32_t kalvor_text_length() { return static_cast<uint32_t>(Viewer().text.size()); }

// kalvor_render --bench's lines on stdout for the `count` modes at `modes`, `frames` frames per timed run.
EMSCRIPTEN_KEEPALIVE void kalvor_bench(const uint8_t* modes, uint32_t count, uint32_t frames) {
  kalvor::BenchSettings settings;
  for (uint32_t i = 0; i < count; ++i) settings.modes.push_back(kalvor::ModeAt(modes[i]));
  settings.frames = frames;
  settings.span = 4;  // the four-lane float-depth span: WebAssembly has no wider one
  kalvor::RunBench(settings, Viewer().state);
}

}  // extern "C"
