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

// Reads a regular file whole, whatever it holds.
template <typename Bytes>
ModelFileStatus ReadRegularFile(const char* path, Bytes& bytes, std::string* cause) {
  bytes.clear();
  // Non-blocking open, so that a FIFO without a writer cannot hang the start; it is refused below.
  const FileDescriptor file{open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (file.fd < 0) return ReadFailed(cause);
  struct stat info;
  if (fstat(file.fd, &info) != 0) return ReadFailed(cause);
  if (S_ISDIR(info.st_mode)) return Refuse(ModelFileStatus::ReadError, cause, "is a directory");
  if (!S_ISREG(info.st_mode)) return Refuse(ModelFileStatus::ReadError, cause, "not a regular file");
  if (info.st_size < 0 || static_cast<uint64_t>(info.st_size) > std::numeric_limits<uint32_t>::max()) {
    return Refuse(ModelFileStatus::ReadError, cause, "too large (4 GiB at most)");
  }
  try {
    bytes.resize(static_cast<size_t>(info.st_size));
  } catch (const std::bad_alloc&) {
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

bool ReadWholeFile(const char* path, std::vector<uint8_t>& bytes, std::string* cause) {
  return ReadRegularFile(path, bytes, cause) == ModelFileStatus::Loaded;
}

ModelFileStatus ReadModelFile(const char* path, FileBytes& bytes, std::string* cause) {
  const ModelFileStatus status = ReadRegularFile(path, bytes, cause);
  if (status != ModelFileStatus::Loaded) return status;
  if (DetectModelFormat(bytes.data(), bytes.size(), path) == ModelFormat::None) {
    const ModelFileStatus refused = Refuse(ModelFileStatus::NotAModel, cause, NotAModelCause(bytes.data(), bytes.size()));
    bytes.clear();
    return refused;
  }
  return ModelFileStatus::Loaded;
}

}  // namespace kalvor
