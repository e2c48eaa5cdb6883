/*
 * Maps a key code to a change of the viewer state and rebuilds the data that depends on it at
 * once, before the next frame is drawn. Work that needs the platform or the finished frame is
 * returned as a KeyEffect for the window procedure. Keys without a command change nothing and
 * return None.
 */
#include "shell/key_commands.h"

#include "maps/texture_bump_maps.h"
#include "scene/tex_coords.h"
#include "shell/seed_counter.h"
#include "shell/startup.h"

namespace kalvor {

namespace {

// Zoom factors held as floats (1.2000000476837158 and 0.800000011920929).
constexpr float ZoomIn = 1.2f;
// Not the inverse of ZoomIn: one step in and one out leave about 1.2 * 0.8 = 0.96 of the scale.
// Home gives the exact start scale again.
constexpr float ZoomOut = 0.8f;

// The float product of two floats is the exact product rounded once.
void Zoom(ViewState& view, float factor) { view.scale = view.scale * factor; }

// Takes the current texture map as an input, so that map must be up to date before the call.
void RebuildBumpMap(ViewerState& state) {
  BuildBumpMap(state.view.bumpSource, state.maps.TextureMap, state.random, state.maps.BumpMap, state.maps.BumpSlopes);
}

}  // namespace

KeyEffect RunKeyCommand(ViewerState& state, uint32_t virtualKey, uint32_t modifiers) {
  ViewState& view = state.view;
  switch (virtualKey) {
    case KeySpace:
      view.mode = NextMode(view.mode);
      return KeyEffect::ClearStrip;
    case KeyTab:
      // The order matters: new lights are drawn, then normalized, and only then are the light maps
      // built from the state. With fixedSeed the seed comes from the state and the seed counter is
      // not read.
      RandomizeLights(state.lights, state.random, state.fixedSeed ? state.seed : ReadSeedCounter());
      NormalizeLights(state.lights);
      BuildLightMaps(state);
      break;
    case KeyF1:
      view.trail = !view.trail;
      break;
    case KeyF2:
      view.object = NextObject(view.object);
      RebuildMesh(state, view.object);
      break;
    case KeyF3:
    case KeyAdd:
      Zoom(view, ZoomIn);
      break;
    case KeyF4:
    case KeySubtract:
      Zoom(view, ZoomOut);
      break;
    case KeyHome:
      // Zoomed far enough the picture breaks up: back to the first frame's zoom at the frame's height.
      view.scale = StartScaleFor(state.targets.Size().height);
      break;
    case KeyF5:
      view.texMapping = view.texMapping == TexMapping::Planar ? TexMapping::Spherical : TexMapping::Planar;
      // The coordinates are stored with the mesh, so a new mapping has no effect on them until
      // they are rebuilt.
      BuildTexCoords(state.mesh, view.texMapping);
      break;
    case KeyF6:
      view.bumpSource = view.bumpSource == BumpSource::Noise ? BumpSource::TextureGrey : BumpSource::Noise;
      RebuildBumpMap(state);
      break;
    case KeyF7:
      view.textureSource =
          view.textureSource == TextureSource::Stripes ? TextureSource::LineArt : TextureSource::Stripes;
      BuildTexture(view.textureSource, state.maps.TextureMap);
      // Must follow BuildTexture: bumps taken from the texture would otherwise still show the old
      // picture. It runs for the noise source too.
      RebuildBumpMap(state);
      break;
    case KeyEscape:
      return KeyEffect::Quit;
    case KeyI:
      state.info = !state.info;
      break;
    case KeyO:
      // O without Control falls through to None and does nothing.
      if ((modifiers & ModifierControl) != 0) return KeyEffect::OpenModel;
      break;
    case KeyF12:
      return KeyEffect::Screenshot;
    case KeyF11:
      return KeyEffect::ToggleFullScreen;
    default:
      break;
  }
  return KeyEffect::None;
}

}  // namespace kalvor
