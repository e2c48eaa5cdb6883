/*
 * Checks the texture coordinates that BuildTexCoords packs into one 32-bit word per vertex, u in
 * the low half and v in the high half. The table tests hand positions and expected integer pairs
 * to a shared helper, which builds a mesh without faces, maps it and compares whole words. The
 * later tests first fit a mesh to the unit box, then map it repeatedly in place, so a result
 * needed later has to be copied out before the next mapping.
 */
#include "scene/tex_coords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "scene/builtin_objects.h"
#include "scene/normals_fitting.h"
#include "scene_test_util.h"

namespace kalvor {
namespace {

struct Case {
  Float3 position;
  // Signed, so a table can write the 16-bit indefinite 0x8000 as -32768.
  int u, v;
};

// Going through uint16_t stops a negative value's sign bits from spilling into the other half:
// Packed(-32768, 256) is 0x01008000. Widening v to uint32_t before the shift keeps its top bit out
// of a signed int.
uint32_t Packed(int u, int v) { return static_cast<uint16_t>(u) | (static_cast<uint32_t>(static_cast<uint16_t>(v)) << 16); }

void ExpectMapping(TexMapping mapping, const std::vector<Case>& cases) {
  std::vector<Float3> positions;
  for (const Case& c : cases) positions.push_back(c.position);
  auto mesh = testing::MeshOf(positions, {});
  // MeshOf sets VertexCount to the number of cases, so this is the first entry past the ones to be
  // written.
  mesh->TexCoords[cases.size()] = 0xDEADBEEF;
  BuildTexCoords(*mesh, mapping);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Float3& p = cases[i].position;
    EXPECT_EQ(mesh->TexCoords[i], Packed(cases[i].u, cases[i].v))
        << "(" << p.x << ", " << p.y << ", " << p.z << ") gives u " << (mesh->TexCoords[i] & 0xFFFF) << " v "
        << (mesh->TexCoords[i] >> 16);
  }
  EXPECT_EQ(mesh->TexCoords[cases.size()], 0xDEADBEEFu);  // only VertexCount entries are written
}

// The table follows u = 256 + 256x and v = 256 + 256y with z ignored: (0.5, 0.25) gives 384 and
// 320.
TEST(BuildTexCoords, PlanarProjectsAlongZ) {
  ExpectMapping(TexMapping::Planar, {
                       {{0, 0, 0}, 256, 256},
                       {{0, 0, 0.75f}, 256, 256},
                       {{0, 0, -1}, 256, 256},
                       {{0.5f, 0.25f, 0}, 384, 320},
                       {{1, -1, 0}, 512, 0},
                       {{-1, 1, 5}, 0, 512},
                       // Ties round to even: 256.5 -> 256, 257.5 -> 258.
                       {{0.5f / 256, 1.5f / 256, 0}, 256, 258},
                       {{-0.5f / 256, -1.5f / 256, 0}, 256, 254},
                   });
}

// Here u follows the angle of (x, z) around y, 128 units per half turn from +z: (1, 0, 0) is a
// quarter turn, 256 + 64 = 320. The poles y = 1 and y = -1 put v at 256 + 64 and 256 - 64.
TEST(BuildTexCoords, SphericalWrapsAroundY) {
  ExpectMapping(TexMapping::Spherical, {
                       {{0, 0, 1}, 256, 256},
                       {{1, 0, 0}, 320, 256},
                       {{-1, 0, 0}, 192, 256},
                       {{0, 0, -1}, 384, 256},
                       {{0, 1, 0}, 256, 320},
                       {{0, -1, 0}, 256, 192},
                       {{0.5f, 0.5f, 0.5f}, 288, 299},
                       {{0, 0, 0}, 256, 256},
                       // The seam behind the object: the sign of a zero x picks +pi or -pi.
                       {{0.0f, 0, -0.5f}, 384, 256},
                       {{-0.0f, 0, -0.5f}, 128, 256},
                   });
}

TEST(BuildTexCoords, OutOfRangeAndNaNGiveTheSixteenBitIndefinite) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // 200 * 256 + 256 does not fit 16 bits; NaN has no nearest integer.
  ExpectMapping(TexMapping::Planar, {{{200, 0, 0}, -32768, 256}, {{nan, 0.5f, 0}, -32768, 384}});
  // Unlike the planar case, a NaN in x alone spoils v as well as u.
  ExpectMapping(TexMapping::Spherical, {{{nan, 0, 1}, -32768, -32768}});
}

TEST(BuildTexCoords, SwitchingTheMappingTwiceGivesBackTheSameCoordinates) {
  auto mesh = std::make_unique<Mesh>();
  LoadHeartObject(*mesh);
  FitToUnitBox(mesh->VertexCount, mesh->Vertices);
  BuildTexCoords(*mesh, TexMapping::Planar);
  std::vector<uint32_t> planar(mesh->TexCoords, mesh->TexCoords + mesh->VertexCount);
  BuildTexCoords(*mesh, TexMapping::Spherical);
  std::vector<uint32_t> spherical(mesh->TexCoords, mesh->TexCoords + mesh->VertexCount);
  // Without this, the last comparison would also pass if the mapping argument had no effect.
  EXPECT_NE(planar, spherical);
  BuildTexCoords(*mesh, TexMapping::Planar);
  EXPECT_EQ(planar, std::vector<uint32_t>(mesh->TexCoords, mesh->TexCoords + mesh->VertexCount));
  // Fitted heart: vertex 58 sits at x = 1 on the ring, so its planar u is 512.
  EXPECT_EQ(mesh->TexCoords[58] & 0xFFFF, 512u);
}

TEST(BuildTexCoords, HostileCoordinatesThroughTheWholeSceneSetUpStayDefined) {
  // What a hostile file can put in the store: NaN, infinities, huge and tiny values, then fitting,
  // normals and both mappings run over it as after a load.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float big = std::numeric_limits<float>::max();
  // The second set has no finite centre in x, the third spans more than the largest float, and the
  // fourth has extents whose reciprocal exceeds the float range.
  const std::vector<std::vector<Float3>> sets = {
      {{nan, 0, 0}, {1, 2, 3}, {4, 5, 6}},
      {{0, 0, 0}, {inf, 1, 1}, {-inf, 2, 2}},
      {{big, -big, big}, {-big, big, -big}, {0, 0, 0}},
      {{1e-45f, 0, 0}, {0, 1e-45f, 0}, {0, 0, 1e-45f}},
  };
  for (const auto& vertices : sets) {
    // The second face reverses the first, so with finite corners their normals cancel at every
    // vertex.
    auto mesh = testing::MeshOf(vertices, {{0, 1, 2}, {2, 1, 0}});
    FitToUnitBox(mesh->VertexCount, mesh->Vertices);
    BuildFaceNormals(*mesh);
    BuildVertexNormals(*mesh);
    for (TexMapping mapping : {TexMapping::Planar, TexMapping::Spherical}) {
      BuildTexCoords(*mesh, mapping);
      for (uint32_t i = 0; i < mesh->VertexCount; ++i) {
        const int16_t u = static_cast<int16_t>(mesh->TexCoords[i] & 0xFFFF);
        const int16_t v = static_cast<int16_t>(mesh->TexCoords[i] >> 16);
        // Fitted positions within -1 to 1 map to 256 plus or minus at most 256; whatever has no
        // such value must appear as the indefinite.
        EXPECT_TRUE(u == -32768 || (u >= 0 && u <= 512)) << u;
        EXPECT_TRUE(v == -32768 || (v >= 0 && v <= 512)) << v;
      }
    }
    EXPECT_EQ(VertexListEndWord(*mesh, 3), ListEnd);
    EXPECT_EQ(FaceListEndWord(*mesh, 2), ListEnd);
  }
}

}  // namespace
}  // namespace kalvor
