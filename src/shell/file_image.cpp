#include "shell/file_image.h"

#include <atomic>
#include <utility>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <signal.h>
#include <sys/mman.h>

#include <mutex>
#define KALVOR_MAP_FILES 1
#endif

namespace kalvor {

#ifdef KALVOR_MAP_FILES
namespace {

// A file that another program cuts short while it is mapped turns the mapping's pages past its new end into holes:
// touching one raises SIGBUS, which would end the program. A guard slot holds a mapping's range while it lives;
// the handler puts zero pages in place of a guarded mapping that faults and lets the reader go on, and the load is
// then refused (Changed). Faults anywhere else go to the handler that was there before, or end the program as
// they would have.
struct GuardSlot {
  std::atomic<uintptr_t> start{0};
  std::atomic<uintptr_t> end{0};
  std::atomic<bool> taken{false};
  std::atomic<bool> changed{false};
};

constexpr int GuardSlots = 8;
GuardSlot guardSlots[GuardSlots];
struct sigaction previousBusHandler;

void OnBusError(int signal, siginfo_t* info, void* context) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
  // Only a fault the system raised has an address (si_code above 0; one sent by kill or raise has none).
  for (GuardSlot& slot : guardSlots) {
    if (info->si_code <= 0) break;
    const uintptr_t start = slot.start.load(std::memory_order_acquire);
    const uintptr_t end = slot.end.load(std::memory_order_acquire);
    if (start == 0 || address < start || address >= end) continue;
    // The whole range becomes private zero pages (mmap is a plain system call, safe here); the faulting read
    // then reads a zero.
    mmap(reinterpret_cast<void*>(start), end - start, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    slot.changed.store(true, std::memory_order_release);
    return;
  }
  if ((previousBusHandler.sa_flags & SA_SIGINFO) != 0 && previousBusHandler.sa_sigaction != nullptr) {
    previousBusHandler.sa_sigaction(signal, info, context);
    return;
  }
  if (previousBusHandler.sa_handler != SIG_DFL && previousBusHandler.sa_handler != SIG_IGN) {
    previousBusHandler.sa_handler(signal);
    return;
  }
  // No handler before ours: the default action, when the faulting access repeats on return.
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(SIGBUS, &fallback, nullptr);
}

bool InstallBusGuard() {
  static std::once_flag once;
  static bool installed = false;
  std::call_once(once, [] {
    struct sigaction action = {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    installed = sigaction(SIGBUS, &action, &previousBusHandler) == 0;
  });
  return installed;
}

// A free slot, taken; -1 when all are in use.
int TakeGuardSlot() {
  for (int i = 0; i < GuardSlots; ++i) {
    bool expected = false;
    if (guardSlots[i].taken.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) return i;
  }
  return -1;
}

}  // namespace
#endif

FileImage::FileImage(FileImage&& other) noexcept
    : mapped_(std::exchange(other.mapped_, nullptr)),
      mappedSize_(std::exchange(other.mappedSize_, 0)),
      guard_(std::exchange(other.guard_, -1)),
      bytes_(std::move(other.bytes_)) {
  other.bytes_.clear();
}

FileImage& FileImage::operator=(FileImage&& other) noexcept {
  if (this != &other) {
    clear();
    mapped_ = std::exchange(other.mapped_, nullptr);
    mappedSize_ = std::exchange(other.mappedSize_, 0);
    guard_ = std::exchange(other.guard_, -1);
    bytes_ = std::move(other.bytes_);
    other.bytes_.clear();
  }
  return *this;
}

bool FileImage::Map(int fd, size_t size) {
#ifdef KALVOR_MAP_FILES
  if (size == 0 || !InstallBusGuard()) return false;
  const int slot = TakeGuardSlot();
  if (slot < 0) return false;
  void* start = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  if (start == MAP_FAILED) {
    guardSlots[slot].taken.store(false, std::memory_order_release);
    return false;
  }
  clear();
  GuardSlot& guard = guardSlots[slot];
  guard.changed.store(false, std::memory_order_relaxed);
  guard.end.store(reinterpret_cast<uintptr_t>(start) + size, std::memory_order_release);
  guard.start.store(reinterpret_cast<uintptr_t>(start), std::memory_order_release);
  mapped_ = static_cast<const uint8_t*>(start);
  mappedSize_ = size;
  guard_ = slot;
  return true;
#else
  (void)fd;
  (void)size;
  return false;
#endif
}

bool FileImage::Changed() const {
#ifdef KALVOR_MAP_FILES
  return mapped_ != nullptr && guardSlots[guard_].changed.load(std::memory_order_acquire);
#else
  return false;
#endif
}

void FileImage::clear() {
#ifdef KALVOR_MAP_FILES
  if (mapped_ != nullptr) {
    GuardSlot& guard = guardSlots[guard_];
    guard.start.store(0, std::memory_order_release);
    guard.end.store(0, std::memory_order_release);
    munmap(const_cast<uint8_t*>(mapped_), mappedSize_);
    guard.taken.store(false, std::memory_order_release);
  }
#endif
  mapped_ = nullptr;
  mappedSize_ = 0;
  guard_ = -1;
  bytes_.clear();
  bytes_.shrink_to_fit();
}

}  // namespace kalvor
