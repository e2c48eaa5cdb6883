#include "scene/large_array.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace kalvor {
namespace {

// The "THPeligible" flag of the mapping that holds `address` in /proc/self/smaps; -1 when there is none.
int HugePageEligible(const void* address) {
  std::ifstream smaps("/proc/self/smaps");
  const uintptr_t at = reinterpret_cast<uintptr_t>(address);
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    uintptr_t lo = 0, hi = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> lo >> dash >> hi && dash == '-') {
      inside = lo <= at && at < hi;
    } else if (inside && line.rfind("THPeligible:", 0) == 0) {
      return std::stoi(line.substr(12));
    }
  }
  return -1;
}

bool HugePagesOnRequest() {
  std::ifstream enabled("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  std::getline(enabled, modes);
  return modes.find("[always]") != std::string::npos || modes.find("[madvise]") != std::string::npos;
}

TEST(LargeArray, KeepsEveryValueAcrossTheMappedSizes) {
  // Below, at and above the size that is mapped on its own, and growth from the heap into a mapping.
  for (const size_t count : {size_t{1}, LargeBlockBytes / 4 - 1, LargeBlockBytes / 4, LargeBlockBytes / 4 + 1,
                             size_t{3} * LargeBlockBytes / 4 + 12345}) {
    SCOPED_TRACE(count);
    LargeArray<uint32_t> values(count);
    for (size_t i = 0; i < count; ++i) ASSERT_EQ(values[i], 0u);  // value-initialised like any vector
    for (size_t i = 0; i < count; ++i) values[i] = static_cast<uint32_t>(i * 2654435761u);
    LargeArray<uint32_t> grown;
    for (size_t i = 0; i < count; ++i) grown.push_back(values[i]);
    LargeArray<uint32_t> copy = grown;
    grown = {};
    for (size_t i = 0; i < count; ++i) ASSERT_EQ(copy[i], static_cast<uint32_t>(i * 2654435761u)) << i;
  }
}

TEST(LargeArray, LargeBlocksStartOnAHugePageAndAskForHugePages) {
  if (!MapsLargeBlock(LargeBlockBytes)) GTEST_SKIP() << "this build keeps large blocks on the heap";
  EXPECT_FALSE(MapsLargeBlock(LargeBlockBytes - 1));
  for (const size_t bytes : {LargeBlockBytes, 5 * LargeBlockBytes + 4097}) {
    FileBytes block(bytes);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block.data()) % (size_t{2} << 20), 0u) << bytes;
    block.back() = 7;  // the last byte is inside the mapping
    EXPECT_EQ(block.back(), 7);
    if (HugePagesOnRequest()) {
      EXPECT_EQ(HugePageEligible(block.data()), 1) << bytes;
    }
  }
}

// A freed large block is kept and given to the next large allocations, cut to their size; the arrays that take
// it start as any new array does (value-initialised), and the release unmaps what is left.
TEST(LargeArray, FreedBlocksServeTheNextArraysUntilReleased) {
  if (!MapsLargeBlock(LargeBlockBytes)) GTEST_SKIP() << "this build keeps large blocks on the heap";
  ReleaseFreedLargeBlocks();
  const size_t count = 4 * LargeBlockBytes / sizeof(uint32_t);  // 8 MiB
  const uint32_t* first = nullptr;
  {
    LargeArray<uint32_t> filled(count, 0xDEADBEEFu);
    first = filled.data();
  }
  {
    LargeArray<uint32_t> part(count / 4);  // the first quarter of the freed block
    LargeArray<uint32_t> rest(count / 2);  // the next half
    EXPECT_EQ(part.data(), first);
    EXPECT_EQ(rest.data(), first + count / 4);
    for (size_t i = 0; i < part.size(); ++i) ASSERT_EQ(part[i], 0u) << i;
    for (size_t i = 0; i < rest.size(); ++i) ASSERT_EQ(rest[i], 0u) << i;
  }
  EXPECT_EQ(ReleaseFreedLargeBlocks(), 4 * LargeBlockBytes);
  EXPECT_EQ(ReleaseFreedLargeBlocks(), 0u);
  EXPECT_EQ(HugePageEligible(first), -1);  // unmapped
}

}  // namespace
}  // namespace kalvor
