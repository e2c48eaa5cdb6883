// Work split into parts that may run at once on several threads. The scene's builders take the threads as a
// PartRunner without knowing whose they are; the parts touch disjoint elements, so the results do not depend on
// how many run at once or in what order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

namespace kalvor {

class PartRunner {
 public:
  using Work = std::function<void(int part)>;

  // The parts in turn on the calling thread.
  PartRunner() = default;
  // `run(parts, work)` runs work(part) for every part below `parts`, in any order, on up to `participants`
  // threads at once, and returns when all are done.
  template <typename Run, typename = std::enable_if_t<!std::is_same_v<std::decay_t<Run>, PartRunner>>>
  PartRunner(Run run, int participants = 1) : run_(std::move(run)), participants_(participants) {}

  void operator()(int parts, const Work& work) const {
    if (run_) {
      run_(parts, work);
      return;
    }
    for (int part = 0; part < parts; ++part) work(part);
  }
  int Participants() const { return participants_; }

 private:
  std::function<void(int parts, const Work& work)> run_;
  int participants_ = 1;
};

// Parts of about `grain` elements for `count` elements: at least one, at most 256.
inline int PartsFor(uint32_t count, uint32_t grain) {
  return static_cast<int>(std::clamp<uint32_t>(count / grain + 1, 1, 256));
}

// Elements [begin, end) of part `part` of `parts` over `count`.
struct PartRange {
  uint32_t begin, end;
};
inline PartRange PartOf(int part, int parts, uint32_t count) {
  const auto at = [&](int p) { return static_cast<uint32_t>(uint64_t{count} * static_cast<uint64_t>(p) / static_cast<uint64_t>(parts)); };
  return PartRange{at(part), at(part + 1)};
}

}  // namespace kalvor
