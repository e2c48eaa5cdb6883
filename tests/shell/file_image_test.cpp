#include "shell/file_image.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "shell/model_file.h"
#include "support/temp_file.h"

namespace kalvor {
namespace {

constexpr size_t Page = 4096;

class FileImageTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.path.empty()); }

  // A 3DS-looking file of `size` bytes, each byte from its offset.
  std::string Write(const std::string& name, size_t size) {
    std::vector<char> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + 3);
    bytes[0] = 0x4D;
    bytes[1] = 0x4D;
    const std::string path = dir_.path + "/" + name;
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));
    return path;
  }
  static std::vector<uint8_t> Content(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  testing::ScratchDir dir_;
};

// The file is mapped, whatever its size against the page, and gives its bytes; so does the read form, which
// takes over when every guard is in use (more images than guards at once).
TEST_F(FileImageTest, MappedOrReadTheImageHoldsTheFile) {
  for (size_t size : {size_t{2}, Page - 1, Page, 3 * Page + 5}) {
    const std::string path = Write("m" + std::to_string(size) + ".3ds", size);
    FileImage image;
    ASSERT_EQ(ReadModelFile(path.c_str(), image), ModelFileStatus::Loaded) << size;
    EXPECT_TRUE(image.Mapped()) << size;
    EXPECT_FALSE(image.Changed()) << size;
    EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.end()), Content(path)) << size;
  }
  const std::string path = Write("many.3ds", 2 * Page);
  std::vector<std::unique_ptr<FileImage>> images;
  int read = 0;
  for (int i = 0; i < 12; ++i) {
    images.push_back(std::make_unique<FileImage>());
    ASSERT_EQ(ReadModelFile(path.c_str(), *images.back()), ModelFileStatus::Loaded);
    if (!images.back()->Mapped()) ++read;
    EXPECT_EQ(std::vector<uint8_t>(images.back()->begin(), images.back()->end()), Content(path)) << i;
  }
  EXPECT_GT(read, 0);
  EXPECT_LT(read, 12);
  // Moved, an image keeps its bytes; cleared, it lets its guard go for the next mapping.
  FileImage moved = std::move(*images.front());
  EXPECT_TRUE(images.front()->empty());
  EXPECT_EQ(std::vector<uint8_t>(moved.begin(), moved.end()), Content(path));
  images.clear();
  moved.clear();
  EXPECT_TRUE(moved.empty());
  FileImage again;
  ASSERT_EQ(ReadModelFile(path.c_str(), again), ModelFileStatus::Loaded);
  EXPECT_TRUE(again.Mapped());
}

// Another program cuts the file short while it is mapped: the reader reads zeros where the file has gone instead
// of being stopped by SIGBUS, and the image says it changed. A later mapping is guarded afresh.
TEST_F(FileImageTest, AFileCutShortUnderTheMappingReadsZerosAndTells) {
  for (int round = 0; round < 2; ++round) {
    const std::string path = Write("cut" + std::to_string(round) + ".3ds", 5 * Page);
    FileImage image;
    ASSERT_EQ(ReadModelFile(path.c_str(), image), ModelFileStatus::Loaded);
    ASSERT_TRUE(image.Mapped());
    ASSERT_EQ(truncate(path.c_str(), Page), 0);
    EXPECT_FALSE(image.Changed());
    unsigned sum = 0;
    for (size_t i = 2 * Page; i < image.size(); ++i) sum += image.data()[i];
    EXPECT_EQ(sum, 0u) << round;
    EXPECT_TRUE(image.Changed()) << round;
    image.clear();
    EXPECT_FALSE(image.Changed());
  }
}

// The fault ended the child: by SIGBUS itself, or through a handler installed before the guard's (a sanitizer's,
// which reports the fault and aborts or exits); 3, 4 and 5 are the child's own ways out without a fault.
bool EndedByTheFault(int status) {
  if (WIFSIGNALED(status)) return WTERMSIG(status) == SIGBUS || WTERMSIG(status) == SIGABRT;
  return WIFEXITED(status) && WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 3 && WEXITSTATUS(status) != 4 &&
         WEXITSTATUS(status) != 5;
}

// A bus error outside every guarded mapping still ends the program as it would have.
TEST_F(FileImageTest, ABusErrorElsewhereStillEndsTheProgram) {
  const std::string path = Write("other.3ds", 3 * Page);
  FileImage guarded;
  ASSERT_EQ(ReadModelFile(path.c_str(), guarded), ModelFileStatus::Loaded);
  ASSERT_TRUE(guarded.Mapped());
  const std::string unguarded = Write("unguarded.3ds", 3 * Page);
  EXPECT_EXIT(
      {
        const int fd = open(unguarded.c_str(), O_RDONLY);
        const auto* p = static_cast<const volatile uint8_t*>(mmap(nullptr, 3 * Page, PROT_READ, MAP_PRIVATE, fd, 0));
        if (ftruncate(open(unguarded.c_str(), O_WRONLY), 0) != 0) std::exit(3);
        std::exit(p[2 * Page] == 0 ? 4 : 5);
      },
      EndedByTheFault, "");
}

}  // namespace
}  // namespace kalvor
