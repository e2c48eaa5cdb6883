// The warning a program prints when the shown model is not the whole file: what the file held, what the
// store kept and dropped, and where the file ends early.
#pragma once

#include <string>

#include "scene/mesh_store.h"
#include "scene/read_report.h"

namespace kalvor {

// One line without the program's name or a newline, for example "'big.3ds': 18876 vertices and 31460 faces
// found, 8333 and 8333 kept, 10543 and 23127 dropped (the store holds 8333 of each; see --capacity)".
// "'empty.3ds': no triangle found; the file ends early, inside the chunk at byte 0". Faces naming no vertex and
// vertices that are not finite are counted in the same line ("; 2 faces name no vertex; 1 vertex not finite,
// removed with its 3 faces"). Empty when the store holds every vertex and face of the file and at least one face.
// `storeHint` follows the store's size where the store was full: what the program's user can do about it (the
// programs' option by default); empty where there is nothing to do (the web page, which has no such option).
std::string LoadWarning(const std::string& path, const MeshReadReport& report, const Mesh& mesh,
                        const std::string& storeHint = "see --capacity");

// The part of the info line that tells the same: "8333 of 18876 vertices, 8333 of 31460 faces" when the read
// dropped any, else "V vertices, F faces".
std::string ShownCounts(const MeshReadReport& report, const Mesh& mesh, bool loadedModel);

}  // namespace kalvor
