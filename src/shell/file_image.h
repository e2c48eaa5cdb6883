// A file's bytes as one read-only image: the file mapped where the system can (no copy, and none of the fresh
// memory a read into a buffer needs, which the system must clear first: a model file can be tens of megabytes),
// read into memory otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scene/large_array.h"

namespace kalvor {

class FileImage {
 public:
  FileImage() = default;
  ~FileImage() { clear(); }
  FileImage(FileImage&& other) noexcept;
  FileImage& operator=(FileImage&& other) noexcept;
  FileImage(const FileImage&) = delete;
  FileImage& operator=(const FileImage&) = delete;

  const uint8_t* data() const { return mapped_ != nullptr ? mapped_ : bytes_.data(); }
  size_t size() const { return mapped_ != nullptr ? mappedSize_ : bytes_.size(); }
  bool empty() const { return size() == 0; }
  const uint8_t* begin() const { return data(); }
  const uint8_t* end() const { return data() + size(); }

  // Maps the first `size` bytes of the open regular file `fd`, read-only, every page read in at once; false where
  // the system does not map it (then the image is unchanged and the caller reads the file instead).
  bool Map(int fd, size_t size);
  bool Mapped() const { return mapped_ != nullptr; }
  // Whether the mapped file was cut short by another program while it was mapped: what it no longer holds then
  // reads as zeros instead of stopping the program, and the image is not the file's content.
  bool Changed() const;

  // The buffer of the read form (the image holds what is in it while it is not mapped).
  FileBytes& Buffer() { return bytes_; }
  // Unmaps the file or frees the buffer: the image is empty.
  void clear();

 private:
  const uint8_t* mapped_ = nullptr;
  size_t mappedSize_ = 0;
  int guard_ = -1;  // the guard slot watching the mapping
  FileBytes bytes_;
};

}  // namespace kalvor
