/*
 * Writes the results of a rendered frame to files or stdout and reports failures on stderr.
 * WriteOutputs turns each requested part of the viewer state into a byte vector and passes it to
 * WriteOutput, which chooses between stdout and WriteFileSafely; the maps go to a directory
 * through WriteMaps. The helpers print their own complaint and return false, so callers only pass
 * the result on.
 */
#include "render/render_outputs.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pipeline/render_targets.h"
#include "shell/frame_png.h"
#include "shell/mesh_text.h"
#include "shell/screenshot.h"

namespace kalvor::render {

// Paths and system messages must come in as arguments for %s, never as part of `format`, where a
// percent sign in them would be read as a conversion.
void Complain(const char* format, ...) {
  std::fprintf(stderr, "%s: ", Program.name);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
}

namespace {

using Bytes = std::vector<uint8_t>;

// An existing target that is not a regular file (a device such as /dev/null, a FIFO) is written in place:
// renaming a temporary over it would replace the node itself.
bool WriteInPlace(const std::string& path, const Bytes& bytes) {
  // O_CREAT is not needed, because the caller has just found the node with stat.
  const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  bool ok = fd >= 0 && WriteAll(fd, bytes);
  // Saved at once, since close may overwrite errno; a close error is reported only if the write
  // itself succeeded.
  int error = errno;
  if (fd >= 0 && close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) Complain("cannot write '%s': %s", path.c_str(), std::strerror(error));
  return ok;
}

// Writes to a temporary in the same directory, then renames it over the target: never a half-written file.
bool WriteFileSafely(const std::string& path, const Bytes& bytes) {
  struct stat info;
  if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return WriteInPlace(path, bytes);
  // The same directory means the same file system, which rename requires; mkstemp replaces the six
  // X characters with a unique suffix.
  std::string temp = path + ".XXXXXX";
  const int fd = mkstemp(&temp[0]);
  if (fd < 0) {
    Complain("cannot write '%s': %s", path.c_str(), std::strerror(errno));
    return false;
  }
  // mkstemp creates the file readable by its owner only, so the usual mode of an output file is
  // set before the rename.
  bool ok = WriteAll(fd, bytes) && fchmod(fd, 0644) == 0;
  int error = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  // Reached with ok set only after write, mode change and close have succeeded, so until then the
  // old target stays as it was.
  if (ok && rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    unlink(temp.c_str());
    Complain("cannot write '%s': %s", path.c_str(), std::strerror(error));
  }
  return ok;
}

bool WriteOutput(const std::string& path, const Bytes& bytes) {
  if (path != "-") return WriteFileSafely(path, bytes);
  if (!WriteAll(STDOUT_FILENO, bytes)) {
    Complain("cannot write to stdout: %s", std::strerror(errno));
    return false;
  }
  return true;
}

// Shifts make the byte order independent of the processor: 0x11223344 is stored as 44 33 22 11.
void AppendLe32(Bytes& out, uint32_t v) {
  const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                        static_cast<uint8_t>(v >> 24)};
  out.insert(out.end(), b, b + 4);
}

template <typename Cell>
Bytes CellBytes(const Cell* cells, size_t count) {
  Bytes out;
  out.reserve(count * 4);
  for (size_t i = 0; i < count; ++i) AppendLe32(out, static_cast<uint32_t>(cells[i]));
  return out;
}

// The cells of a frame of `size` row by row, without the padding at the end of each row.
template <typename Cell>
Bytes FrameCellBytes(const Cell* cells, FrameSize size) {
  Bytes out;
  out.reserve(size.Pixels() * 4);
  for (int y = 0; y < size.height; ++y) {
    const Cell* row = cells + static_cast<size_t>(y) * static_cast<size_t>(size.stride);
    for (int x = 0; x < size.width; ++x) AppendLe32(out, static_cast<uint32_t>(row[x]));
  }
  return out;
}

bool EncodePng(const uint32_t* frame, FrameSize size, Bytes& out, const DepthAlpha* alpha) {
  std::string error;
  if (EncodeFramePng(frame, size, out, error, alpha)) return true;
  Complain("PNG encoding failed: %s", error.c_str());
  return false;
}

bool WriteMaps(const std::string& dir, const SurfaceMaps& maps) {
  // A directory left by an earlier run is accepted and its map files are replaced.
  if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
    Complain("cannot create '%s': %s", dir.c_str(), std::strerror(errno));
    return false;
  }
  // Stops at the first failure; maps already written stay in the directory.
  return WriteFileSafely(dir + "/shade.bgra", CellBytes(maps.ShadeMap, MapTexels)) &&
         WriteFileSafely(dir + "/light.bgra", CellBytes(maps.LightMap, MapTexels)) &&
         WriteFileSafely(dir + "/texture.bgra", CellBytes(maps.TextureMap, MapTexels)) &&
         WriteFileSafely(dir + "/bump.u8", Bytes(maps.BumpMap, maps.BumpMap + MapTexels));
}

}  // namespace

bool WriteOutputs(const Options& options, const ViewerState& state) {
  bool ok = true;
  if (!options.out.empty()) {
    Bytes png;
    // A depth cell still equal to the mode's clear value marks a pixel where nothing was drawn.
    const DepthAlpha alpha{state.targets.DepthBuffer, DepthClearOf(state.view.mode)};
    ok = EncodePng(state.targets.FrameBuffer, state.targets.Size(), png, options.alpha ? &alpha : nullptr) &&
         WriteOutput(options.out, png) && ok;
  }
  const FrameSize size = state.targets.Size();
  // `ok` stands last so that this output is still attempted after an earlier one failed; in front,
  // it would short-circuit the write.
  if (!options.raw.empty()) ok = WriteOutput(options.raw, FrameCellBytes(state.targets.FrameBuffer, size)) && ok;
  if (!options.depth.empty()) ok = WriteOutput(options.depth, FrameCellBytes(state.targets.DepthBuffer, size)) && ok;
  if (!options.maps.empty()) ok = WriteMaps(options.maps, state.maps) && ok;
  if (!options.mesh.empty()) ok = WriteOutput(options.mesh, MeshText(state.mesh)) && ok;
  return ok;
}

}  // namespace kalvor::render
