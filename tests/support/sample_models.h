// The sample models shipped under samples/ and the test models written at build time into the build's
// models/, built by the project's own 3DS writer.
//
// Shapes are designed in the viewer's axes (x right, y down, z away) and written in file axes, so
// that they stand upright on screen. Faces follow the right-hand rule outward, as modellers write them.
#pragma once

#include <string>
#include <vector>

#include "support/model_writer.h"

namespace kalvor::testing {

struct SampleObject {
  std::string name;
  std::vector<FileVertex> vertices;
  std::vector<FileFace> faces;
};

struct SampleModel {
  std::string fileName;  // under samples/, or models/ of the build for the test models
  std::vector<SampleObject> objects;
  Bytes bytes;           // the whole file
};

std::vector<SampleModel> SampleModels();
// large.3ds, larger than the store, and many_objects.3ds, many objects among chunks a reader steps over.
std::vector<SampleModel> TestModels();

}  // namespace kalvor::testing
