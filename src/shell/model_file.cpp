#include "shell/model_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <new>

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
bool ReadWhole(int fd, std::vector<uint8_t>& bytes) {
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

}  // namespace

ModelFileStatus ReadModelFile(const char* path, std::vector<uint8_t>& bytes) {
  bytes.clear();
  // Non-blocking open, so that a FIFO without a writer cannot hang the start; it is refused below.
  const FileDescriptor file{open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (file.fd < 0) return ModelFileStatus::ReadError;
  struct stat info;
  if (fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) return ModelFileStatus::ReadError;
  if (info.st_size < 0 || static_cast<uint64_t>(info.st_size) > std::numeric_limits<uint32_t>::max()) {
    return ModelFileStatus::ReadError;
  }
  try {
    bytes.resize(static_cast<size_t>(info.st_size));
  } catch (const std::bad_alloc&) {
    return ModelFileStatus::ReadError;
  }
  if (!ReadWhole(file.fd, bytes)) {
    bytes.clear();
    return ModelFileStatus::ReadError;
  }
  if (!StartsWithMainChunk(bytes.data(), bytes.size())) {
    bytes.clear();
    return ModelFileStatus::NotA3ds;
  }
  return ModelFileStatus::Loaded;
}

bool StartsWithMainChunk(const uint8_t* bytes, size_t size) {
  return size >= 2 && bytes[0] == 0x4D && bytes[1] == 0x4D;
}

}  // namespace kalvor
