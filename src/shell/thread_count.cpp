/*
 * Takes the default straight from AvailableProcessors, with no cap of its own.
 */
#include "shell/thread_count.h"

#include "pipeline/worker_pool.h"

namespace kalvor {

int DefaultThreadCount() { return AvailableProcessors(); }

}  // namespace kalvor
