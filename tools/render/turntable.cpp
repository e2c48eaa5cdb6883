/*
 * Renders one turn of the model and stores it as an animated WebP, as PNG files or both.
 * WriteTurntable sets the frame counter, renders, and gives each kept frame to WebPTurn and to the
 * PNG writer, with start times from TurntableTimestamps. The animation is collected in memory and
 * written after the last frame, whereas each PNG is written as soon as it is drawn. The frame
 * count must divide 256, which the option checks ensure.
 */
#include "render/turntable.h"

#include <unistd.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "pipeline/render_targets.h"
#include "render/render_outputs.h"
#include "shell/frame_png.h"
#include "shell/session.h"

namespace kalvor::render {

// The effort of --lossless on libwebp's scale 0 (fastest) to 9 (smallest file).
constexpr int LosslessEffort = 1;

// Adding half the divisor before dividing rounds to nearest, and 2ull keeps the product in 64
// bits. For 256 frames in 8000 ms, frame 1 starts at 16256 / 512 = 31, frame 2 at 32256 / 512 = 63
// (62.5 rounded up), and the last entry is exactly 8000.
std::vector<uint32_t> TurntableTimestamps(uint32_t frames, uint32_t totalMs) {
  std::vector<uint32_t> starts;
  for (uint32_t i = 0; i <= frames; ++i) {
    starts.push_back(static_cast<uint32_t>((2ull * i * totalMs + frames) / (2ull * frames)));
  }
  return starts;
}

namespace {

using Clock = std::chrono::steady_clock;

struct EncoderDeleter {
  void operator()(WebPAnimEncoder* encoder) const { WebPAnimEncoderDelete(encoder); }
};

// The frame as blue, green, red, alpha bytes, row by row: alpha opaque everywhere, or where the mode wrote a
// depth with `alpha`.
Bytes FramePixels(const ViewerState& state, bool alpha) {
  const FrameSize size = state.targets.Size();
  const int32_t clear = DepthClearOf(state.view.mode);
  Bytes out(size.Pixels() * 4);
  uint8_t* p = out.data();
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x, p += 4) {
      // The buffers have `stride` cells per row, the output only `width`, so the index is computed
      // from the row instead of running on.
      const size_t i = static_cast<size_t>(y) * static_cast<size_t>(size.stride) + static_cast<size_t>(x);
      const uint32_t c = state.targets.FrameBuffer[i];
      p[0] = static_cast<uint8_t>(c);
      p[1] = static_cast<uint8_t>(c >> 8);
      p[2] = static_cast<uint8_t>(c >> 16);
      // Transparent pixels keep their colour bytes; only the alpha changes.
      p[3] = !alpha || state.targets.DepthBuffer[i] != clear ? 255 : 0;
    }
  }
  return out;
}

// The animation encoder and its frame settings.
class WebPTurn {
 public:
  WebPTurn(const Options& options, FrameSize size) : size_(size) {
    WebPAnimEncoderOptions anim;
    // Leaving here keeps encoder_ null, which Add and Finish test first, so a failed start shows
    // up as their false.
    if (!WebPAnimEncoderOptionsInit(&anim) || !WebPConfigInit(&config_)) return;
    anim.anim_params.loop_count = 0;  // for ever
    anim.anim_params.bgcolor = 0x00000000;
    if (options.lossless) {
      WebPConfigLosslessPreset(&config_, LosslessEffort);
    } else {
      config_.quality = static_cast<float>(options.quality);
    }
    encoder_.reset(WebPAnimEncoderNew(size.width, size.height, &anim));
  }

  bool Add(const Bytes& pixels, uint32_t timestampMs) {
    WebPPicture picture;
    if (!encoder_ || !WebPPictureInit(&picture)) return false;
    // Lossless WebP encodes from ARGB and lossy from YUV, so this must be set before the import,
    // which converts the pixels to the chosen form.
    picture.use_argb = config_.lossless;
    picture.width = size_.width;
    picture.height = size_.height;
    bool ok = WebPPictureImportBGRA(&picture, pixels.data(), size_.width * 4) &&
              WebPAnimEncoderAdd(encoder_.get(), &picture, static_cast<int>(timestampMs), &config_);
    WebPPictureFree(&picture);
    return ok;
  }

  bool Finish(uint32_t endMs, Bytes& out) {
    // The null picture marks the end of the animation: its timestamp gives the last frame its
    // duration.
    if (!encoder_ || !WebPAnimEncoderAdd(encoder_.get(), nullptr, static_cast<int>(endMs), nullptr)) return false;
    WebPData data;
    WebPDataInit(&data);
    if (!WebPAnimEncoderAssemble(encoder_.get(), &data)) return false;
    out.assign(data.bytes, data.bytes + data.size);
    // The assembled data belongs to libwebp's allocator, so it is copied out and then released
    // here.
    WebPDataClear(&data);
    return true;
  }

  std::string Error() const {
    const char* error = encoder_ ? WebPAnimEncoderGetError(encoder_.get()) : nullptr;
    return error != nullptr && *error != '\0' ? error : "the WebP encoder could not start";
  }

 private:
  FrameSize size_;
  WebPConfig config_;
  std::unique_ptr<WebPAnimEncoder, EncoderDeleter> encoder_;
};

std::string FramePath(const std::string& pattern, uint32_t index) {
  // 16 spare bytes hold any index with a width of up to 9, plus the terminator; frame-%04d.png
  // with index 7 becomes frame-0007.png.
  std::vector<char> name(pattern.size() + 16);
  std::snprintf(name.data(), name.size(), pattern.c_str(), index);  // the pattern's one %d, checked before
  return name.data();
}

// "frames done of total, time left" on one line that each call overwrites; only on a terminal.
class Progress {
 public:
  explicit Progress(uint32_t total) : total_(total), shown_(isatty(STDERR_FILENO) == 1), start_(Clock::now()) {}
  void Done(uint32_t done) const {
    if (!shown_) return;
    const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
    // Assumes the remaining frames take as long on average as those done: 64 of 256 in 10 s leaves
    // 10 x 192 / 64 = 30 s. Zero frames done would divide by zero.
    const double left = done == 0 ? 0.0 : elapsed * (total_ - done) / done;
    std::fprintf(stderr, "\r%s: turntable frame %u of %u, %.0f s left\033[K", Program.name, done, total_, left);
    // Erases the line after the last frame, so later messages start on a clean one.
    if (done == total_) std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
  }

 private:
  uint32_t total_;
  bool shown_;
  Clock::time_point start_;
};

}  // namespace

bool WriteTurntable(const Options& options, ViewerState& state) {
  const uint32_t frames = options.turntableFrames, step = 256 / frames;
  const std::vector<uint32_t> starts = TurntableTimestamps(frames, options.turntableSeconds * 1000);
  const FrameSize size = state.targets.Size();
  WebPTurn webp(options, size);
  const Progress progress(frames);
  // Built once for the whole turn, so the depth buffer and the mode must stay the same while the
  // frames are drawn.
  const DepthAlpha alpha{state.targets.DepthBuffer, DepthClearOf(state.view.mode)};
  state.frameCounter = 0;
  for (uint32_t i = 0; i < frames; ++i) {
    // With the trail every frame fades the one before, so every frame of the turn is drawn; without it a frame
    // depends on its number alone.
    if (state.view.trail) {
      while (state.frameCounter != i * step) RenderNextFrame(state);
    } else {
      state.frameCounter = i * step;
    }
    RenderNextFrame(state);
    if (!options.turntable.empty() && !webp.Add(FramePixels(state, options.alpha), starts[i])) {
      Complain("cannot encode '%s': %s", options.turntable.c_str(), webp.Error().c_str());
      return false;
    }
    if (!options.framesOut.empty()) {
      Bytes png;
      // Both calls complain themselves, so nothing is added here; PNG files of earlier frames stay
      // on disk.
      if (!EncodePng(state.targets.FrameBuffer, size, png, options.alpha ? &alpha : nullptr) ||
          !WriteFileSafely(FramePath(options.framesOut, i), png)) {
        return false;
      }
    }
    progress.Done(i + 1);
  }
  // With --frames-out alone no frame was added to the encoder, so there is nothing to assemble.
  if (options.turntable.empty()) return true;
  Bytes out;
  // starts has one entry more than there are frames; the last one is the end of the turn.
  if (!webp.Finish(starts[frames], out)) {
    Complain("cannot encode '%s': %s", options.turntable.c_str(), webp.Error().c_str());
    return false;
  }
  return WriteFileSafely(options.turntable, out);
}

}  // namespace kalvor::render
