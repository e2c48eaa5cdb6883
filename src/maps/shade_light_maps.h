// The shade map (colour per viewer-facing normal) and the light map (one spot per light).
#pragma once

#include <cstdint>
#include <memory>

#include "maps/lights.h"
#include "maps/surface_maps.h"

namespace kalvor {

uint32_t ShadeLight(const LightRecord& light, double t);
void BuildShadeMap(const Lights& lights, uint32_t* shadeMap);
void BuildLightMap(const Lights& lights, uint32_t* lightMap);

// The shade and light maps of one light set in parts, which may run on several threads at once: first every part
// of SpotColours (the light map's colours by distance) and of ShadeRows, in any order; then every part of LightRows.
// Each texel comes out as BuildShadeMap and BuildLightMap make it, whoever computes it.
class LightMapsBake {
 public:
  static constexpr int Parts = 32;  // of each step
  static constexpr int RowsPerPart = MapSize / Parts;

  explicit LightMapsBake(const Lights& lights);
  ~LightMapsBake();
  LightMapsBake(const LightMapsBake&) = delete;
  LightMapsBake& operator=(const LightMapsBake&) = delete;

  void SpotColours(int part);
  void ShadeRows(uint32_t* shadeMap, int part) const;
  void LightRows(uint32_t* lightMap, int part) const;

 private:
  struct Prepared;
  std::unique_ptr<Prepared> prepared_;
};

}  // namespace kalvor
