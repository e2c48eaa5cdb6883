// Arrays that grow with a model (a million-triangle model's positions, faces, normals and file image run to tens
// of megabytes): std::vector with an allocator that maps every block of 2 MiB or more on its own, aligned to
// 2 MiB and advised to use huge pages where the system has them. Such an array then costs a few page faults and
// TLB entries instead of one per 4 KiB page. Smaller blocks, other systems and the sanitizer builds (whose heap
// checks must see every array) use the ordinary heap. A freed block stays mapped until ReleaseFreedLargeBlocks, and
// the next large allocations take it first. The memory is the same to every reader and writer: only where it comes
// from changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace kalvor {

// Blocks from this size up are mapped on their own (when the system can map them).
constexpr size_t LargeBlockBytes = size_t{2} << 20;

// `bytes` of memory, not initialised; throws std::bad_alloc when there is none.
void* AllocateLargeBlock(size_t bytes);
// Frees a block from AllocateLargeBlock of the same `bytes`.
void FreeLargeBlock(void* block, size_t bytes) noexcept;
// Unmaps the blocks freed since the last call, which were kept for reuse (the next large allocations take them
// first); returns their bytes. A model's start-up calls it when its arrays are all in place.
size_t ReleaseFreedLargeBlocks();
// Whether AllocateLargeBlock maps blocks of `bytes` on their own with the huge-page advice (false where it
// uses the heap: small blocks, other systems, sanitizer builds).
bool MapsLargeBlock(size_t bytes);

template <typename T>
struct LargeBlockAllocator {
  using value_type = T;
  LargeBlockAllocator() = default;
  template <typename U>
  LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}
  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(AllocateLargeBlock(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) noexcept { FreeLargeBlock(p, n * sizeof(T)); }
  friend bool operator==(const LargeBlockAllocator&, const LargeBlockAllocator&) { return true; }
  friend bool operator!=(const LargeBlockAllocator&, const LargeBlockAllocator&) { return false; }
};

template <typename T>
using LargeArray = std::vector<T, LargeBlockAllocator<T>>;

// The same memory for a buffer that is written whole before it is read (a file image): resize() leaves the new
// elements uninitialised instead of writing zeros over them first.
template <typename T>
struct UninitializedBlockAllocator : LargeBlockAllocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitializedBlockAllocator<U>;
  };
  UninitializedBlockAllocator() = default;
  template <typename U>
  UninitializedBlockAllocator(const UninitializedBlockAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

// A file's bytes as read whole.
using FileBytes = std::vector<uint8_t, UninitializedBlockAllocator<uint8_t>>;

}  // namespace kalvor
