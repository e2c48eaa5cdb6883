#include "shell/model_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "scene/model_source.h"

namespace kalvor {

namespace {

// Closes the descriptor on every way out of the read.
struct FileDescriptor {
  int fd;
  ~FileDescriptor() {
    if (fd >= 0) close(fd);
  }
};

// Reads up to size bytes; stops early only at end of file. False on a read error.
template <typename Bytes>
bool ReadWhole(int fd, Bytes& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  // A file that shrank since fstat: only the bytes actually read count.
  bytes.resize(done);
  return true;
}

// Sets the cause, if wanted, and returns the status.
ModelFileStatus Refuse(ModelFileStatus status, std::string* cause, std::string text) {
  if (cause != nullptr) *cause = std::move(text);
  return status;
}

ModelFileStatus ReadFailed(std::string* cause) { return Refuse(ModelFileStatus::ReadError, cause, std::strerror(errno)); }

// Opens a regular file for reading and gives its size (4 GiB at most); refuses anything else without blocking on it.
ModelFileStatus OpenRegularFile(const char* path, FileDescriptor& file, size_t& size, std::string* cause) {
  // Non-blocking open, so that a FIFO without a writer cannot hang the start; it is refused below.
  file.fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (file.fd < 0) return ReadFailed(cause);
  struct stat info;
  if (fstat(file.fd, &info) != 0) return ReadFailed(cause);
  if (S_ISDIR(info.st_mode)) return Refuse(ModelFileStatus::ReadError, cause, "is a directory");
  if (!S_ISREG(info.st_mode)) return Refuse(ModelFileStatus::ReadError, cause, "not a regular file");
  if (info.st_size < 0 || static_cast<uint64_t>(info.st_size) > std::numeric_limits<uint32_t>::max()) {
    return Refuse(ModelFileStatus::ReadError, cause, "too large (4 GiB at most)");
  }
  size = static_cast<size_t>(info.st_size);
  return ModelFileStatus::Loaded;
}

// Reads the open file's `size` bytes (fewer if it has shrunk since) into `bytes`.
template <typename Bytes>
ModelFileStatus ReadOpenFile(const FileDescriptor& file, size_t size, Bytes& bytes, std::string* cause) {
  try {
    bytes.resize(size);
  } catch (const std::bad_alloc&) {
    bytes.clear();
    return Refuse(ModelFileStatus::ReadError, cause, "too large for the memory available");
  }
  if (!ReadWhole(file.fd, bytes)) {
    const ModelFileStatus status = ReadFailed(cause);
    bytes.clear();
    return status;
  }
  return ModelFileStatus::Loaded;
}

}  // namespace

std::string ChangedWhileReadCause() { return "changed while it was read"; }

bool ReadWholeFile(const char* path, std::vector<uint8_t>& bytes, std::string* cause) {
  bytes.clear();
  FileDescriptor file{-1};
  size_t size = 0;
  if (OpenRegularFile(path, file, size, cause) != ModelFileStatus::Loaded) return false;
  return ReadOpenFile(file, size, bytes, cause) == ModelFileStatus::Loaded;
}

ModelFileStatus ReadModelFile(const char* path, FileImage& image, std::string* cause) {
  image.clear();
  FileDescriptor file{-1};
  size_t size = 0;
  const ModelFileStatus opened = OpenRegularFile(path, file, size, cause);
  if (opened != ModelFileStatus::Loaded) return opened;
  if (!image.Map(file.fd, size)) {
    const ModelFileStatus read = ReadOpenFile(file, size, image.Buffer(), cause);
    if (read != ModelFileStatus::Loaded) return read;
  }
  const bool model = DetectModelFormat(image.data(), image.size(), path) != ModelFormat::None;
  if (image.Changed() || !model) {
    const ModelFileStatus refused =
        image.Changed() ? Refuse(ModelFileStatus::ReadError, cause, ChangedWhileReadCause())
                        : Refuse(ModelFileStatus::NotAModel, cause, NotAModelCause(image.data(), image.size()));
    image.clear();
    return refused;
  }
  return ModelFileStatus::Loaded;
}

}  // namespace kalvor
