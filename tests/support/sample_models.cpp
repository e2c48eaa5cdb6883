#include "support/sample_models.h"

#include <cstdint>

namespace kalvor::testing {

namespace {

constexpr double Pi = 3.14159265358979323846;

// sin and cos of k/n of a full turn from plain arithmetic (a Taylor series on -pi .. pi), so the samples
// come out as the same bytes wherever they are generated; libm may differ in the last bit.
void SinCosOfTurn(int k, int n, double& s, double& c) {
  k %= n;
  if (k < 0) k += n;
  if (2 * k > n) k -= n;
  const double x = 2.0 * Pi * k / n;
  double term = x;
  s = 0.0;
  for (int i = 1; i < 40; i += 2) {
    s += term;
    term = -term * x * x / ((i + 1) * (i + 2));
  }
  term = 1.0;
  c = 0.0;
  for (int i = 0; i < 40; i += 2) {
    c += term;
    term = -term * x * x / ((i + 1) * (i + 2));
  }
}

struct Point {
  double x, y, z;  // viewer axes: x right, y down, z away
};

// Appends vertices and faces to one object.
struct ObjectBuilder {
  SampleObject object;

  uint16_t Add(const Point& p) {
    // Viewer (x, y, z) is file (z, x, y): the reader maps file (x, y, z) to (y, z, x).
    object.vertices.push_back(
        FileVertex{static_cast<float>(p.z), static_cast<float>(p.x), static_cast<float>(p.y)});
    return static_cast<uint16_t>(object.vertices.size() - 1);
  }
  void Face(uint16_t a, uint16_t b, uint16_t c) { object.faces.push_back(FileFace{a, b, c, 7}); }
  // Corners in order around the quad.
  void Quad(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
    Face(a, b, c);
    Face(a, c, d);
  }
};

// A profile point: distance from the axis and height above the base (up is -y on screen).
struct ProfilePoint {
  double radius, height;
};

// Turns a profile (listed from the bottom up along the outside) around the vertical axis through centre
// with `segments` steps. A profile end on the axis becomes a single pole vertex; `closed` joins the last
// profile point back to the first (a torus).
void Revolve(ObjectBuilder& builder, const Point& centre, const std::vector<ProfilePoint>& profile, int segments,
             bool closed = false) {
  const size_t rows = profile.size();
  std::vector<std::vector<uint16_t>> ring(rows);
  for (size_t i = 0; i < rows; ++i) {
    const ProfilePoint& p = profile[i];
    const Point onAxis{centre.x, centre.y - p.height, centre.z};
    if (p.radius == 0.0) {
      ring[i].assign(segments, builder.Add(onAxis));
      continue;
    }
    for (int j = 0; j < segments; ++j) {
      double s, c;
      SinCosOfTurn(j, segments, s, c);
      ring[i].push_back(builder.Add(Point{onAxis.x + p.radius * c, onAxis.y, onAxis.z + p.radius * s}));
    }
  }
  const size_t bands = closed ? rows : rows - 1;
  for (size_t i = 0; i < bands; ++i) {
    const std::vector<uint16_t>& lower = ring[i];
    const std::vector<uint16_t>& upper = ring[(i + 1) % rows];
    for (int j = 0; j < segments; ++j) {
      const int k = (j + 1) % segments;
      if (lower[j] == lower[k]) {
        builder.Face(lower[j], upper[k], upper[j]);  // fan around the lower pole
      } else if (upper[j] == upper[k]) {
        builder.Face(lower[j], lower[k], upper[j]);  // fan around the upper pole
      } else {
        builder.Quad(lower[j], lower[k], upper[k], upper[j]);
      }
    }
  }
}

// A box with its own four corners per side, so every side shades flat.
void Box(ObjectBuilder& builder, const Point& centre, const Point& half) {
  struct Side {
    int axis;   // the axis the side faces along
    double sign;
  };
  const Side sides[] = {{0, 1}, {0, -1}, {1, 1}, {1, -1}, {2, 1}, {2, -1}};
  for (const Side& side : sides) {
    // Two in-plane axes u, v with u x v along the outward normal.
    const int u = (side.axis + 1) % 3, v = (side.axis + 2) % 3;
    const double su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
    uint16_t corner[4];
    for (int k = 0; k < 4; ++k) {
      double p[3] = {0, 0, 0};
      p[side.axis] = side.sign;
      p[u] = side.sign * su[k];  // a side facing -axis runs the other way round
      p[v] = sv[k];
      corner[k] = builder.Add(Point{centre.x + p[0] * half.x, centre.y + p[1] * half.y, centre.z + p[2] * half.z});
    }
    builder.Quad(corner[0], corner[1], corner[2], corner[3]);
  }
}

Bytes ObjectChunk(const SampleObject& object, const Bytes& faceChildren = {}) {
  return NamedObject(object.name, TriangleMesh(Cat({VertexList(object.vertices), LocalAxes(),
                                                    FaceList(object.faces, faceChildren)})));
}

SampleModel Torus() {
  ObjectBuilder torus{{"torus", {}, {}}};
  std::vector<ProfilePoint> tube;
  const int tubeSteps = 20;
  for (int i = 0; i < tubeSteps; ++i) {
    double s, c;
    SinCosOfTurn(i - tubeSteps / 4, tubeSteps, s, c);  // from the bottom of the tube, outside first
    tube.push_back(ProfilePoint{1.0 + 0.4 * c, 0.4 * s});
  }
  Revolve(torus, Point{0, 0, 0}, tube, 40, true);
  SampleModel model{"torus.3ds", {torus.object}, {}};
  model.bytes = ModelFile(ObjectChunk(torus.object));
  return model;
}

SampleModel Sphere() {
  ObjectBuilder sphere{{"sphere", {}, {}}};
  std::vector<ProfilePoint> meridian;
  const int bands = 16;
  for (int i = 0; i <= bands; ++i) {
    double s, c;
    SinCosOfTurn(2 * i - bands, 4 * bands, s, c);  // latitude -90 .. 90 degrees
    meridian.push_back(ProfilePoint{i == 0 || i == bands ? 0.0 : c, s});
  }
  Revolve(sphere, Point{0, 0, 0}, meridian, 32);
  SampleModel model{"sphere.3ds", {sphere.object}, {}};
  model.bytes = ModelFile(ObjectChunk(sphere.object, SmoothingGroups(static_cast<uint32_t>(sphere.object.faces.size()))));
  return model;
}

// Several objects in one file, with the chunks a modeller puts around them.
SampleModel StillLife() {
  ObjectBuilder goblet{{"goblet", {}, {}}};
  Revolve(goblet, Point{0, 0.5, 0},
          {{0, 0}, {0.35, 0}, {0.35, 0.05}, {0.08, 0.12}, {0.05, 0.3}, {0.05, 0.5}, {0.1, 0.6}, {0.3, 0.72},
           {0.42, 0.9}, {0.45, 1.1}, {0.41, 1.1}, {0.38, 0.92}, {0.27, 0.77}, {0.08, 0.66}, {0, 0.65}},
          32);
  ObjectBuilder box{{"box", {}, {}}};
  Box(box, Point{-0.95, 0.3, 0.1}, Point{0.3, 0.2, 0.3});
  ObjectBuilder cone{{"cone", {}, {}}};
  // The base and the mantle have their own vertices, so the rim stays a sharp edge.
  Revolve(cone, Point{0.9, 0.5, -0.1}, {{0, 0}, {0.3, 0}}, 24);
  Revolve(cone, Point{0.9, 0.5, -0.1}, {{0.3, 0}, {0, 0.8}}, 24);
  SampleModel model{"still_life.3ds", {goblet.object, box.object, cone.object}, {}};
  const Bytes objects = Cat({MaterialChunk("glass"), MaterialChunk("wood"), ObjectChunk(goblet.object),
                             LightObject("lamp"), ObjectChunk(box.object, MaterialGroup("wood", {0, 1})),
                             CameraObject("camera"), ObjectChunk(cone.object)});
  model.bytes = ModelFile(objects);
  return model;
}

}  // namespace

std::vector<SampleModel> SampleModels() { return {Torus(), Sphere(), StillLife()}; }

}  // namespace kalvor::testing
