#include "scene/large_array.h"

#include <mutex>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#define KALVOR_MAP_LARGE_BLOCKS 1
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#undef KALVOR_MAP_LARGE_BLOCKS
#endif
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#undef KALVOR_MAP_LARGE_BLOCKS
#endif
#endif

namespace kalvor {

namespace {

#ifdef KALVOR_MAP_LARGE_BLOCKS
constexpr size_t HugePageBytes = size_t{2} << 20;

// The length of a block's mapping: whole huge pages, so that the block's last part is one huge page too rather
// than up to 511 small ones (the part past the block is never touched).
size_t MappedLength(size_t bytes) { return (bytes + HugePageBytes - 1) & ~(HugePageBytes - 1); }

// A mapping of `length` bytes starting on a huge-page boundary, so that every whole 2 MiB of it can be one huge
// page; null when the system refuses.
void* MapAligned(size_t length) {
  const size_t reserve = length + HugePageBytes;
  if (reserve < length) return nullptr;
  void* raw = mmap(nullptr, reserve, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + HugePageBytes - 1) & ~(uintptr_t{HugePageBytes} - 1);
  // The slack before and after the aligned block goes back at once.
  if (aligned > start) munmap(raw, aligned - start);
  const uintptr_t end = aligned + length;
  if (start + reserve > end) munmap(reinterpret_cast<void*>(end), start + reserve - end);
  void* block = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
  madvise(block, length, MADV_HUGEPAGE);  // advice only: where huge pages are off, ordinary pages serve
#endif
  return block;
}

// Blocks freed since the last ReleaseFreedLargeBlocks, kept mapped for the next allocations: a model's start-up
// frees the file image and the weld table before it allocates the store's arrays, which then take pages already
// present instead of new ones the system must clear. Every block and every part of one is a whole number of huge
// pages on a huge-page boundary, so a block splits into two such blocks.
class FreedBlocks {
 public:
  // A kept block of at least `length` bytes, cut to exactly that (the rest stays kept); null when none is.
  void* Take(size_t length) {
    std::lock_guard<std::mutex> lock(mutex_);
    Block* best = nullptr;
    for (size_t i = 0; i < count_; ++i) {
      if (blocks_[i].length >= length && (best == nullptr || blocks_[i].length < best->length)) best = &blocks_[i];
    }
    if (best == nullptr) return nullptr;
    void* block = best->start;
    if (best->length == length) {
      *best = blocks_[--count_];
    } else {
      best->start = static_cast<char*>(best->start) + length;
      best->length -= length;
    }
    kept_ -= length;
    return block;
  }

  // Keeps a block of `length` bytes, or unmaps it when the list is full.
  void Keep(void* block, size_t length) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (count_ == MaxBlocks) {
      munmap(block, length);
      return;
    }
    blocks_[count_++] = Block{block, length};
    kept_ += length;
  }

  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < count_; ++i) munmap(blocks_[i].start, blocks_[i].length);
    count_ = 0;
    kept_ = 0;
  }

  size_t KeptBytes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return kept_;
  }

 private:
  struct Block {
    void* start;
    size_t length;
  };
  static constexpr size_t MaxBlocks = 16;
  std::mutex mutex_;
  Block blocks_[MaxBlocks] = {};
  size_t count_ = 0;
  size_t kept_ = 0;
};

FreedBlocks& Freed() {
  static FreedBlocks* const freed = new FreedBlocks;  // never destroyed: blocks may be freed during exit
  return *freed;
}
#endif

}  // namespace

bool MapsLargeBlock(size_t bytes) {
#ifdef KALVOR_MAP_LARGE_BLOCKS
  return bytes >= LargeBlockBytes;
#else
  (void)bytes;
  return false;
#endif
}

void* AllocateLargeBlock(size_t bytes) {
#ifdef KALVOR_MAP_LARGE_BLOCKS
  if (MapsLargeBlock(bytes)) {
    if (bytes > SIZE_MAX - HugePageBytes) throw std::bad_alloc();
    const size_t length = MappedLength(bytes);
    void* block = Freed().Take(length);
    if (block == nullptr) block = MapAligned(length);
    if (block == nullptr) throw std::bad_alloc();
    return block;
  }
#endif
  return ::operator new(bytes);
}

void FreeLargeBlock(void* block, size_t bytes) noexcept {
  if (block == nullptr) return;
#ifdef KALVOR_MAP_LARGE_BLOCKS
  if (MapsLargeBlock(bytes)) {
    Freed().Keep(block, MappedLength(bytes));
    return;
  }
#else
  (void)bytes;
#endif
  ::operator delete(block);
}

size_t ReleaseFreedLargeBlocks() {
#ifdef KALVOR_MAP_LARGE_BLOCKS
  const size_t bytes = Freed().KeptBytes();
  Freed().Release();
  return bytes;
#else
  return 0;
#endif
}

}  // namespace kalvor
