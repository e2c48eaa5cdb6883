// The key-controlled settings.
#pragma once

#include <cstdint>

#include "maps/texture_bump_maps.h"
#include "pipeline/render_modes.h"
#include "scene/tex_coords.h"

namespace kalvor {

// The object shown: the loaded model or one of the two built-in objects, in the order F2 steps through.
enum class ShownObject : uint8_t { LoadedModel, Heart, Tetrahedron };
constexpr int ObjectCount = 3;
constexpr ShownObject NextObject(ShownObject object) {
  return static_cast<ShownObject>((static_cast<int>(object) + 1) % ObjectCount);
}

constexpr float StartScale = 337.0f;  // the zoom of the first frame of 675 rows, which Home returns to

// The start scale of a frame of `rows` rows: 337 x rows / 675 in double, rounded once to float, so that the
// object fills the same share of the height at every size (337 exactly at 675 rows).
inline float StartScaleFor(int rows) { return static_cast<float>(337.0 * rows / 675.0); }
// The scale kept when the frame's height goes from `oldRows` to `newRows`: the zoom against the start scale stays.
inline float RescaleFor(float scale, int oldRows, int newRows) {
  return static_cast<float>(static_cast<double>(scale) * newRows / oldRows);
}

// What a frame is drawn with, as the keys set it: mode, trail, object, mapping, texture, bump source and zoom
// (the whole program's state, this included, is the shell's ViewerState).
struct ViewState {
  RenderMode mode = RenderMode::EnvironmentMappedLine;
  bool trail = false;
  ShownObject object = ShownObject::LoadedModel;
  TexMapping texMapping = TexMapping::Planar;
  BumpSource bumpSource = BumpSource::Noise;
  TextureSource textureSource = TextureSource::Stripes;
  float scale = StartScale;
};

}  // namespace kalvor
