// The fourteen drawing modes: their labels and what each one reads, its depth cells and its rasterizer.
#pragma once

#include <cstdint>

namespace kalvor {

enum class RenderMode : uint8_t {
  Points,                  // "Nodes of object"
  FlatShading,             // "Flat Shading"
  GouraudShading,          // "Gouraud Shading"
  EnvironmentMapping,      // "Spherical Environment Mapping"
  BumpMapping,             // "Bump Mapping"
  TextureMapping,          // "Texture Maping"
  GouraudTextureMapping,   // "Gouraud Shading and Texture Mapping"
  DoubleTextureMapping,    // "Double Texture Mapping"
  BumpTextureMapping,      // "Bump and Texture Mapping Pararell"
  GouraudLine,             // "Gouraud Shaded Line"
  FloatDepthFlatShading,   // "Flat Shading with Float zBuffer"
  EnvironmentMappedLine,   // "Textured Line - Env. Mapping"
  TexturedLine,            // "Textured Line"
  PlainLine,               // "Simple line without z coord. interp."
};

constexpr int ModeCount = 14;
constexpr int ModeNameLength = 36;
// 14 names of exactly 36 characters each, back to back, no terminators.
extern const char ModeNames[ModeCount * ModeNameLength + 1];

constexpr int ModeIndex(RenderMode mode) { return static_cast<int>(mode); }
// The mode at `index` 0..13.
constexpr RenderMode ModeAt(int index) { return static_cast<RenderMode>(index); }
// The mode Space switches to: the next one, the last followed by the first.
constexpr RenderMode NextMode(RenderMode mode) { return ModeAt((ModeIndex(mode) + 1) % ModeCount); }
// The mode's 36-character label inside ModeNames (not terminated).
inline const char* ModeLabel(RenderMode mode) { return ModeNames + ModeIndex(mode) * ModeNameLength; }

// What the depth cells hold in a mode: 16.16 or 24.8 integers, or float bit patterns.
enum class DepthKind : uint8_t { Integer, Float };

// The receiver a mode hands every face to.
enum class Rasterizer : uint8_t {
  Points,
  FlatTriangle,
  GouraudTriangle,
  TexturedTriangle,
  BumpTriangle,
  GouraudTexturedTriangle,
  DoubleTextureTriangle,
  BumpTextureTriangle,
  GouraudLine,
  FloatDepthTriangle,
  TexturedLine,
  PlainLine,
};

// The per-vertex and per-face values a frame computes for a mode; a value no mode of a frame reads is skipped.
struct ModeTraits {
  RenderMode mode;
  bool readsNormals;       // rotated vertex normals
  bool readsEnvCoords;     // light map coordinates from the normals
  bool readsShadeColours;  // shade map colour of each corner
  bool readsFlatColours;   // shade map colour of each face's mean normal
  DepthKind depth;
  Rasterizer rasterizer;
};

inline constexpr ModeTraits ModeTable[ModeCount] = {
    {RenderMode::Points, false, false, false, false, DepthKind::Integer, Rasterizer::Points},
    {RenderMode::FlatShading, true, false, false, true, DepthKind::Integer, Rasterizer::FlatTriangle},
    {RenderMode::GouraudShading, true, false, true, false, DepthKind::Integer, Rasterizer::GouraudTriangle},
    {RenderMode::EnvironmentMapping, true, true, false, false, DepthKind::Integer, Rasterizer::TexturedTriangle},
    {RenderMode::BumpMapping, true, true, false, false, DepthKind::Integer, Rasterizer::BumpTriangle},
    {RenderMode::TextureMapping, false, false, false, false, DepthKind::Integer, Rasterizer::TexturedTriangle},
    {RenderMode::GouraudTextureMapping, true, false, true, false, DepthKind::Integer,
     Rasterizer::GouraudTexturedTriangle},
    {RenderMode::DoubleTextureMapping, true, true, false, false, DepthKind::Integer,
     Rasterizer::DoubleTextureTriangle},
    {RenderMode::BumpTextureMapping, true, true, false, false, DepthKind::Integer, Rasterizer::BumpTextureTriangle},
    {RenderMode::GouraudLine, true, false, true, false, DepthKind::Integer, Rasterizer::GouraudLine},
    {RenderMode::FloatDepthFlatShading, true, false, false, true, DepthKind::Float, Rasterizer::FloatDepthTriangle},
    {RenderMode::EnvironmentMappedLine, true, true, false, false, DepthKind::Integer, Rasterizer::TexturedLine},
    {RenderMode::TexturedLine, false, false, false, false, DepthKind::Integer, Rasterizer::TexturedLine},
    {RenderMode::PlainLine, false, false, false, false, DepthKind::Integer, Rasterizer::PlainLine},
};

constexpr const ModeTraits& TraitsOf(RenderMode mode) { return ModeTable[ModeIndex(mode)]; }

// Whether a rasterizer draws points or lines only, which fill a small share of the rows they reach.
constexpr bool DrawsLinesOrPoints(Rasterizer rasterizer) {
  return rasterizer == Rasterizer::Points || rasterizer == Rasterizer::GouraudLine ||
         rasterizer == Rasterizer::TexturedLine || rasterizer == Rasterizer::PlainLine;
}

}  // namespace kalvor
