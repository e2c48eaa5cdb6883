#include "support/sample_models.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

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

// The cross-section of a torus of radii `major` and `minor` in `steps` steps; revolved with closed = true.
std::vector<ProfilePoint> Tube(double major, double minor, int steps) {
  std::vector<ProfilePoint> tube;
  for (int i = 0; i < steps; ++i) {
    double s, c;
    SinCosOfTurn(i - steps / 4, steps, s, c);  // from the bottom of the tube, outside first
    tube.push_back(ProfilePoint{major + minor * c, minor * s});
  }
  return tube;
}

SampleModel Torus() {
  ObjectBuilder torus{{"torus", {}, {}}};
  Revolve(torus, Point{0, 0, 0}, Tube(1.0, 0.4, 20), 40, true);
  SampleModel model{"torus.3ds", {torus.object}, {}};
  model.bytes = ModelFile(ObjectChunk(torus.object));
  return model;
}

// A half circle from the bottom pole to the top one in `bands` steps: turned around the axis, a ball.
std::vector<ProfilePoint> Meridian(double radius, int bands) {
  std::vector<ProfilePoint> meridian;
  for (int i = 0; i <= bands; ++i) {
    double s, c;
    SinCosOfTurn(2 * i - bands, 4 * bands, s, c);  // latitude -90 .. 90 degrees
    meridian.push_back(ProfilePoint{i == 0 || i == bands ? 0.0 : radius * c, radius * s});
  }
  return meridian;
}

SampleModel Sphere() {
  ObjectBuilder sphere{{"sphere", {}, {}}};
  Revolve(sphere, Point{0, 0, 0}, Meridian(1.0, 16), 32);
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

// Larger than the store (8333 vertices and faces): a plinth, a dumbbell and a ring, 9532 vertices and 19020
// faces. The dumbbell lists the left ball's vertices before the right ball's but the right ball's faces
// first: the cut at 8333 vertices falls inside the right ball, the faces read until the store is full run
// past that cut, and the left ball's faces, which name only kept vertices, come after the store is full.
SampleModel Large() {
  ObjectBuilder plinth{{"plinth", {}, {}}};
  Box(plinth, Point{0, 0.75, 0}, Point{1.6, 0.1, 0.5});
  ObjectBuilder dumbbell{{"dumbbell", {}, {}}};
  Revolve(dumbbell, Point{-0.9, 0, 0}, Meridian(0.6, 97), 48);
  const std::ptrdiff_t leftFaces = static_cast<std::ptrdiff_t>(dumbbell.object.faces.size());
  Revolve(dumbbell, Point{0.9, 0, 0}, Meridian(0.6, 97), 48);
  std::vector<FileFace>& faces = dumbbell.object.faces;
  std::rotate(faces.begin(), faces.begin() + leftFaces, faces.end());
  ObjectBuilder ring{{"ring", {}, {}}};
  Revolve(ring, Point{0, 0, 0}, Tube(0.3, 0.08, 12), 24, true);
  SampleModel model{"large.3ds", {plinth.object, dumbbell.object, ring.object}, {}};
  model.bytes = ModelFile(Cat({ObjectChunk(plinth.object),
                               ObjectChunk(dumbbell.object, SmoothingGroups(static_cast<uint32_t>(faces.size()))),
                               ObjectChunk(ring.object)}));
  return model;
}

// One texture coordinate pair per vertex, as a modeller stores them.
std::vector<std::array<float, 2>> MappingOf(const SampleObject& object) {
  std::vector<std::array<float, 2>> uv;
  for (const FileVertex& v : object.vertices) uv.push_back({v.x, v.y});
  return uv;
}

// The mesh chunks of a piece in one of three orders seen in files: mapping coordinates before or after the
// vertices, local axes, smoothing and material groups inside the face list.
Bytes PieceChunk(const SampleObject& piece, int variant) {
  const Bytes vertices = VertexList(piece.vertices);
  const Bytes smoothing = SmoothingGroups(static_cast<uint32_t>(piece.faces.size()));
  Bytes mesh;
  switch (variant) {
    case 0:
      mesh = Cat({MappingCoords(MappingOf(piece)), vertices, LocalAxes(), FaceList(piece.faces, smoothing)});
      break;
    case 1:
      mesh = Cat({vertices, MappingCoords(MappingOf(piece)), LocalAxes(),
                  FaceList(piece.faces, Cat({MaterialGroup("ivory", {0, 1}), smoothing}))});
      break;
    default:
      mesh = Cat({vertices, LocalAxes(), FaceList(piece.faces, MaterialGroup("ebony", {0}))});
      break;
  }
  return NamedObject(piece.name, TriangleMesh(mesh));
}

// A board and 24 pieces of four kinds, 25 mesh objects among the chunks a reader steps over: materials,
// lights and cameras between the objects, mapping coordinates, local axes, smoothing and material groups,
// the keyframer.
SampleModel ManyObjects() {
  SampleModel model{"many_objects.3ds", {}, {}};
  ObjectBuilder board{{"board", {}, {}}};
  Box(board, Point{0, 0.05, 0}, Point{1.9, 0.05, 1.3});
  model.objects.push_back(board.object);
  Bytes chunks = Cat({MaterialChunk("ebony"), MaterialChunk("ivory"), MaterialChunk("felt"),
                      ObjectChunk(board.object, MaterialGroup("felt", {0, 1}))});
  const std::vector<ProfilePoint> pawn = {{0, 0}, {0.14, 0}, {0.14, 0.04}, {0.07, 0.1},
                                          {0.05, 0.25}, {0.09, 0.3}, {0.05, 0.36}, {0, 0.37}};
  const std::vector<ProfilePoint> tower = {{0, 0}, {0.16, 0}, {0.12, 0.08}, {0.1, 0.4}, {0.15, 0.45}, {0, 0.46}};
  for (int n = 0; n < 24; ++n) {
    const Point base{-1.5 + 0.6 * (n % 6), 0, -0.9 + 0.6 * (n / 6)};
    ObjectBuilder piece{{"piece" + std::to_string(n), {}, {}}};
    switch (n % 4) {
      case 0: Revolve(piece, base, pawn, 16); break;
      case 1: Revolve(piece, base, tower, 8); break;
      case 2: Revolve(piece, Point{base.x, base.y - 0.18, base.z}, Meridian(0.18, 8), 12); break;
      default: Box(piece, Point{base.x, base.y - 0.12, base.z}, Point{0.15, 0.12, 0.15}); break;
    }
    model.objects.push_back(piece.object);
    chunks = Cat({chunks, PieceChunk(piece.object, n % 3)});
    if (n % 8 == 3) chunks = Cat({chunks, LightObject("lamp" + std::to_string(n))});
    if (n % 8 == 7) chunks = Cat({chunks, CameraObject("camera" + std::to_string(n))});
  }
  model.bytes = ModelFile(chunks);
  return model;
}

}  // namespace

std::vector<SampleModel> SampleModels() { return {Torus(), Sphere(), StillLife()}; }

std::vector<SampleModel> TestModels() { return {Large(), ManyObjects()}; }

}  // namespace kalvor::testing
