#include "scene/large_array.h"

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

constexpr size_t HugePageBytes = size_t{2} << 20;

#ifdef KALVOR_MAP_LARGE_BLOCKS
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
    void* block = MapAligned(MappedLength(bytes));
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
    munmap(block, MappedLength(bytes));
    return;
  }
#endif
  ::operator delete(block);
}

}  // namespace kalvor
