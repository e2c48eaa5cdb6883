/*
 * Measures the presented frame rate and builds the info line's text from the viewer state.
 * FrameRate is fed a clock time after each present, and its last result is passed to InfoLineText
 * as a plain number.
 */
#include "shell/info_line.h"

#include <cstdio>

#include "shell/load_warning.h"
#include "shell/session.h"

namespace kalvor {

namespace {

constexpr double SecondMs = 1000.0;

}  // namespace

void FrameRate::FramePresented(double nowMs) {
  // The first call, or the first after Restart, only marks the start: it closes no interval, so it
  // is not counted.
  if (start_ < 0.0) {
    start_ = nowMs;
    frames_ = 0;
    return;
  }
  ++frames_;
  if (nowMs - start_ < SecondMs) return;
  // Divides by the time really passed, not by one second: calls at 0, 400, 800 and 1200 ms count 3
  // frames and give 3 * 1000 / 1200 = 2.5.
  rate_ = frames_ * SecondMs / (nowMs - start_);
  start_ = nowMs;
  frames_ = 0;
}

std::string InfoLineText(const ViewerState& state, double framesPerSecond) {
  const ViewState& view = state.view;
  const bool loaded = view.object == ShownObject::LoadedModel;
  char text[256];
  const int threads = state.renderer.Threads();
  // The loaded model's name is followed by its format: "jeep1.3ds (3DS)".
  const std::string shown =
      loaded ? ShownObjectName(state) + " (" + FormatName(state.meshReport.format) + ")" : ShownObjectName(state);
  // snprintf cuts the text at 255 characters. The notice is appended to the string afterwards, so
  // it is not subject to that cut.
  std::snprintf(text, sizeof text, "%.1f fps  %s  %s  zoom %.2f  %s  %s  %s bumps  trail %s  %d thread%s",
                framesPerSecond,
                shown.c_str(), ShownCounts(state.meshReport, state.mesh, loaded).c_str(),
                view.scale / StartScaleFor(state.targets.Size().height), view.texMapping == TexMapping::Planar ? "planar" : "spherical",
                view.textureSource == TextureSource::Stripes ? "stripes" : "line art",
                view.bumpSource == BumpSource::Noise ? "noise" : "texture", view.trail ? "on" : "off", threads,
                threads == 1 ? "" : "s");
  std::string line = text;
  if (!state.notice.empty()) line += "  " + state.notice;
  return line;
}

}  // namespace kalvor
