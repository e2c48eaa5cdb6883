#include "scene/builtin_objects.h"

#include <cstring>

namespace kalvor {

// Model axes: y grows downward, so the point of the heart has the largest y; -z is toward the viewer.
const HeartVertex HeartVertexTable[HeartVertexCount] = {
    // 0-11: heart outline, front layer
    {125, 175, 0}, {175, 175, 0}, {212, 212, 0}, {250, 175, 0}, {300, 175, 0}, {325, 200, 0},
    {325, 250, 0}, {300, 300, 0}, {212, 350, 0}, {125, 300, 0}, {100, 250, 0}, {100, 200, 0},
    // 12-13: inner points, front layer (raised toward the viewer)
    {175, 250, -20}, {250, 250, -20},
    // 14-25: cross outline, front layer
    {175, 125, 0}, {200, 125, 0}, {200, 100, 0}, {225, 100, 0}, {225, 125, 0}, {250, 125, 0},
    {250, 150, 0}, {225, 150, 0}, {225, 200, 0}, {200, 200, 0}, {200, 150, 0}, {175, 150, 0},
    // 26-37: heart outline, back layer
    {125, 175, 20}, {175, 175, 20}, {212, 212, 20}, {250, 175, 20}, {300, 175, 20}, {325, 200, 20},
    {325, 250, 20}, {300, 300, 20}, {212, 350, 20}, {125, 300, 20}, {100, 250, 20}, {100, 200, 20},
    // 38-39: inner points, back layer
    {175, 250, 40}, {250, 250, 40},
    // 40-51: cross outline, back layer
    {175, 125, 20}, {200, 125, 20}, {200, 100, 20}, {225, 100, 20}, {225, 125, 20}, {250, 125, 20},
    {250, 150, 20}, {225, 150, 20}, {225, 200, 20}, {200, 200, 20}, {200, 150, 20}, {175, 150, 20},
    // 52-63: ring, upper row
    {50, 250, -25}, {50, 250, 25}, {100, 250, 75}, {175, 250, 100}, {275, 250, 100}, {350, 250, 75},
    {380, 250, 25}, {380, 250, -25}, {350, 250, -75}, {275, 250, -100}, {175, 250, -100}, {100, 250, -75},
    // 64-69: ring, lower row
    {50, 265, -25}, {100, 265, 75}, {275, 265, 100}, {380, 265, 25}, {350, 265, -75}, {175, 265, -100},
    // 70-75: spike tips
    {50, 250, -50}, {75, 260, 103}, {275, 240, 150}, {365, 250, 25}, {350, 260, -41}, {150, 240, -125},
};

// Each face keeps its listed index order: it decides the direction of the face normal.
const FaceIndices HeartFaceTable[HeartFaceCount] = {
    // 0-13: heart, front layer
    {0, 1, 12}, {1, 2, 12}, {8, 9, 12}, {9, 10, 12}, {10, 11, 12}, {11, 0, 12}, {12, 13, 2},
    {12, 13, 8}, {2, 3, 13}, {3, 4, 13}, {4, 5, 13}, {5, 6, 13}, {6, 7, 13}, {7, 8, 13},
    // 14-21: cross, front layer
    {21, 22, 23}, {23, 24, 21}, {24, 25, 14}, {24, 14, 18}, {24, 18, 20}, {18, 19, 20}, {15, 16, 18},
    {16, 17, 18},
    // 22-35: heart, back layer
    {26, 27, 38}, {27, 28, 38}, {34, 35, 38}, {35, 36, 38}, {36, 37, 38}, {37, 26, 38}, {38, 39, 34},
    {28, 29, 39}, {29, 30, 39}, {30, 31, 39}, {31, 32, 39}, {32, 33, 39}, {33, 34, 39}, {38, 39, 28},
    // 36-43: cross, back layer
    {47, 48, 49}, {49, 50, 47}, {50, 51, 40}, {50, 40, 44}, {50, 42, 44}, {42, 43, 44}, {46, 50, 44},
    {44, 45, 46},
    // 44-67: heart side wall
    {0, 1, 26}, {26, 27, 1}, {1, 2, 27}, {27, 28, 2}, {2, 3, 28}, {28, 29, 3}, {3, 4, 29}, {29, 30, 4},
    {4, 5, 30}, {30, 31, 5}, {5, 6, 31}, {31, 32, 6}, {6, 7, 32}, {32, 33, 7}, {7, 8, 33}, {33, 34, 8},
    {8, 9, 34}, {34, 35, 9}, {9, 10, 35}, {35, 36, 10}, {10, 11, 36}, {36, 37, 11}, {11, 0, 37},
    {37, 26, 0},
    // 68-89: cross side wall (no wall on the edge 22-23, where the cross meets the heart)
    {14, 15, 40}, {40, 41, 15}, {15, 16, 41}, {41, 42, 16}, {16, 17, 42}, {42, 43, 17}, {17, 18, 43},
    {43, 44, 18}, {18, 19, 44}, {44, 45, 19}, {19, 20, 45}, {45, 46, 20}, {20, 21, 46}, {46, 47, 21},
    {21, 22, 47}, {47, 48, 22}, {23, 24, 49}, {49, 50, 24}, {24, 25, 50}, {50, 51, 25}, {25, 14, 51},
    {14, 51, 40},
    // 90-101: ring
    {52, 53, 64}, {53, 54, 65}, {54, 55, 65}, {55, 56, 66}, {56, 57, 66}, {57, 58, 67}, {58, 59, 67},
    {59, 60, 68}, {60, 61, 68}, {61, 62, 69}, {62, 63, 69}, {63, 64, 52},
    // 102-107: spikes
    {52, 64, 70}, {54, 65, 71}, {56, 66, 72}, {58, 67, 73}, {68, 60, 74}, {69, 62, 75},
};

namespace {

constexpr Float3 TetrahedronVertices[4] = {{-1.0f, -1.0f, 1.0f}, {1.0f, -1.0f, 1.0f}, {0.0f, 1.0f, 0.0f},
                                           {0.0f, -1.0f, -1.0f}};
constexpr FaceIndices TetrahedronFaces[4] = {{0, 2, 1}, {3, 2, 0}, {1, 2, 3}, {0, 1, 3}};

}  // namespace

void LoadHeartObject(Mesh& mesh) {
  mesh.Resize(HeartVertexCount, HeartFaceCount);
  std::memcpy(mesh.Faces.data(), HeartFaceTable, sizeof HeartFaceTable);
  WriteFaceListEnd(mesh, mesh.FaceCount);
  // The integer coordinates convert to float exactly.
  for (int i = 0; i < HeartVertexCount; ++i) {
    const HeartVertex& v = HeartVertexTable[i];
    mesh.Vertices[i] = Float3{static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
  }
  WriteVertexListEnd(mesh, mesh.VertexCount);
}

void LoadTetrahedron(Mesh& mesh) {
  mesh.Resize(4, 4);
  std::memcpy(mesh.Vertices.data(), TetrahedronVertices, sizeof TetrahedronVertices);
  std::memcpy(mesh.Faces.data(), TetrahedronFaces, sizeof TetrahedronFaces);
  WriteVertexListEnd(mesh, mesh.VertexCount);
  WriteFaceListEnd(mesh, mesh.FaceCount);
}

}  // namespace kalvor
