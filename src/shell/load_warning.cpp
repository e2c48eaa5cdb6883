/*
 * Puts the result of a model read into words, by comparing the counts in the read report with what
 * the mesh holds. LoadWarning builds a full line for stderr, one clause per problem, and returns
 * an empty string when there is none. ShownCounts gives the short form for the info line. Both use
 * DroppedAny to decide whether found and kept counts differ.
 */
#include "shell/load_warning.h"

#include <cstdio>

namespace kalvor {

namespace {

bool DroppedAny(const MeshReadReport& report, const Mesh& mesh) {
  return report.verticesFound > mesh.VertexCount || report.facesFound > mesh.FaceCount;
}

}  // namespace

std::string LoadWarning(const std::string& path, const MeshReadReport& report, const Mesh& mesh,
                        const std::string& storeHint) {
  const bool dropped = DroppedAny(report, mesh);
  const bool bad = report.facesOutOfRange > 0 || report.verticesNotFinite > 0 || report.primitivesSkipped > 0;
  // A read without drops, bad data or a fault still gets a warning when the mesh has no face,
  // since nothing could be shown.
  if (!dropped && !bad && report.fault == ReadFault::None && mesh.FaceCount > 0) return {};
  char text[160];
  // The path and the store hint are joined to the string directly, so their length does not count
  // against the fixed buffer, which holds only one formatted clause at a time.
  std::string line = "'" + path + "': ";
  if (report.verticesFound == 0 && report.facesFound == 0) {
    line += "no triangle found";
  } else {
    std::snprintf(text, sizeof text, "%u vertices and %u faces found, %u and %u kept", report.verticesFound,
                  report.facesFound, static_cast<unsigned>(mesh.VertexCount), static_cast<unsigned>(mesh.FaceCount));
    line += text;
  }
  if (dropped) {
    // Both differences are printed even if only one kind was dropped: 70000 vertices found and
    // 65000 kept, with all faces kept, reads ", 5000 and 0 dropped".
    std::snprintf(text, sizeof text, ", %u and %u dropped", report.verticesFound - mesh.VertexCount,
                  report.facesFound - mesh.FaceCount);
    line += text;
    if (report.storeFull) {
      std::snprintf(text, sizeof text, " (the store holds %u of each", report.capacity);
      line += text;
      line += storeHint.empty() ? ")" : "; " + storeHint + ")";
    }
  }
  if (report.facesOutOfRange > 0) {
    // Noun and verb change together: "1 face names no vertex", "2 faces name no vertex".
    std::snprintf(text, sizeof text, "; %u %s no vertex", report.facesOutOfRange,
                  report.facesOutOfRange == 1 ? "face names" : "faces name");
    line += text;
  }
  if (report.verticesNotFinite > 0) {
    std::snprintf(text, sizeof text, "; %u %s not finite, removed with %u %s", report.verticesNotFinite,
                  report.verticesNotFinite == 1 ? "vertex" : "vertices", report.facesOnNotFinite,
                  report.facesOnNotFinite == 1 ? "face" : "faces");
    line += text;
  }
  if (report.primitivesSkipped > 0) {
    std::snprintf(text, sizeof text, "; %u %s of points or lines skipped", report.primitivesSkipped,
                  report.primitivesSkipped == 1 ? "primitive" : "primitives");
    line += text;
  }
  // Widened so that the argument matches %llu whatever integer type the report uses.
  const unsigned long long at = report.faultAt;
  if (report.fault == ReadFault::FileEndsEarly) {
    std::snprintf(text, sizeof text, "; the file ends early, inside the chunk at byte %llu", at);
    line += text;
  } else if (report.fault == ReadFault::BrokenChunk) {
    std::snprintf(text, sizeof text, "; the chunk at byte %llu is broken, the read stops there", at);
    line += text;
  }
  // The two endings exclude each other: faces were found but none kept, or only vertices were
  // found. A file with neither has already been described as "no triangle found".
  if (mesh.FaceCount == 0 && report.facesFound > 0) line += "; no triangle to show";
  if (mesh.FaceCount == 0 && report.facesFound == 0 && report.verticesFound > 0) line += "; no face to show";
  return line;
}

std::string ShownCounts(const MeshReadReport& report, const Mesh& mesh, bool loadedModel) {
  char text[96];
  // The report describes a file read, so its counts are used only when the loaded model is shown.
  // With 65000 of 70000 vertices and all 900 faces kept, the text is "65000 of 70000 vertices, 900
  // of 900 faces".
  if (loadedModel && DroppedAny(report, mesh)) {
    std::snprintf(text, sizeof text, "%u of %u vertices, %u of %u faces", static_cast<unsigned>(mesh.VertexCount),
                  report.verticesFound, static_cast<unsigned>(mesh.FaceCount), report.facesFound);
  } else {
    std::snprintf(text, sizeof text, "%u vertices, %u faces", static_cast<unsigned>(mesh.VertexCount),
                  static_cast<unsigned>(mesh.FaceCount));
  }
  return text;
}

}  // namespace kalvor
