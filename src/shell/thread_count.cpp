#include "shell/thread_count.h"

#include <cstring>

#include "pipeline/worker_pool.h"

namespace kalvor {

bool ParseThreadCount(const char* text, int& threads) {
  const size_t length = std::strlen(text);
  if (length == 0 || length > 3 || std::strspn(text, "0123456789") != length) return false;
  int value = 0;
  for (size_t i = 0; i < length; ++i) value = value * 10 + (text[i] - '0');
  if (value < 1 || value > MaxThreads) return false;
  threads = value;
  return true;
}

int DefaultThreadCount() { return AvailableProcessors(); }

}  // namespace kalvor
