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

struct ViewState {
  RenderMode mode = RenderMode::EnvironmentMappedLine;
  bool trail = false;
  ShownObject object = ShownObject::LoadedModel;
  TexMapping texMapping = TexMapping::Planar;
  BumpSource bumpSource = BumpSource::Noise;
  TextureSource textureSource = TextureSource::Stripes;
  float scale = 337.0f;
};

}  // namespace kalvor
