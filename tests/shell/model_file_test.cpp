/*
 * Runs ReadModelFile on real files in a scratch directory made for each test. The first two bytes
 * of a regular file decide between a model and something else, and what cannot be read as a
 * regular file is a read error. The image is filled beforehand in the refusal cases, which shows
 * that a failed read empties it instead of leaving the old content.
 */
#include "shell/model_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "support/fixture_paths.h"
#include "support/sample_models.h"

namespace kalvor {
namespace {

// A scratch directory removed with everything in it at the end of the test.
class ModelFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/kalvor_model_file_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  // The file locked by chmod goes too: removing an entry needs write permission on the directory,
  // not on the file.
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  std::string Write(const std::string& name, const std::string& content) {
    const std::string path = dir_ + "/" + name;
    // The stream is a temporary, closed at the end of this statement, so the content is on file
    // before the path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  // An image that holds a file already, so that a later read shows what it leaves of it.
  void Holding(FileImage& image) { ASSERT_EQ(ReadModelFile(Write("held.3ds", "MMheld").c_str(), image), ModelFileStatus::Loaded); }

  std::string dir_;
};

TEST_F(ModelFileTest, FirstChunkDecidesBetweenLoadedAndNotAModel) {
  const struct {
    std::string content;
    ModelFileStatus status;
  } cases[] = {
      {"", ModelFileStatus::NotAModel},
      {"M", ModelFileStatus::NotAModel},
      {"MZ", ModelFileStatus::NotAModel},
      {std::string("\x4D\x3D", 2), ModelFileStatus::NotAModel},
      {"MM", ModelFileStatus::Loaded},
      {std::string("MM\x06\x00\x00\x00junk", 10), ModelFileStatus::Loaded},
  };
  // Gives each case a file name of its own.
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "content of " << c.content.size() << " bytes");
    FileImage bytes;
    Holding(bytes);
    EXPECT_EQ(ReadModelFile(Write("m" + std::to_string(n++), c.content).c_str(), bytes), c.status);
    if (c.status == ModelFileStatus::Loaded) {
      // The old "MMheld" must be gone and the bytes after the first chunk header kept.
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.content);
    } else {
      EXPECT_TRUE(bytes.empty());
    }
  }
}

TEST_F(ModelFileTest, WholeLargeModelIsRead) {
  const std::string path = testing::GeneratedModel("large.3ds");
  FileImage bytes;
  ASSERT_EQ(ReadModelFile(path.c_str(), bytes), ModelFileStatus::Loaded);
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(bytes.size(), static_cast<size_t>(info.st_size));
  // Relies on the first sample model being the one stored as large.3ds.
  const std::vector<uint8_t> expected = testing::TestModels()[0].bytes;
  // The four-iterator form also compares the lengths.
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), expected.begin(), expected.end()));
}

TEST_F(ModelFileTest, AnythingButARegularFileIsAReadErrorAndNeverBlocks) {
  // Opening a fifo for reading normally waits for a writer, and none ever comes here, so a plain
  // open would hang the test.
  const std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // /dev/null opens and reads as empty, so only a look at the file type tells it from an empty
  // regular file, which is NotAModel.
  const std::string paths[] = {dir_, fifo, "/dev/null", dir_ + "/missing.3ds", ""};
  for (const std::string& path : paths) {
    FileImage bytes;
    Holding(bytes);
    EXPECT_EQ(ReadModelFile(path.c_str(), bytes), ModelFileStatus::ReadError) << path;
    EXPECT_TRUE(bytes.empty()) << path;
  }
}

TEST_F(ModelFileTest, UnreadableFileIsAReadError) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads files whatever their permissions";
  const std::string path = Write("locked.3ds", "MM");
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  FileImage bytes;
  EXPECT_EQ(ReadModelFile(path.c_str(), bytes), ModelFileStatus::ReadError);
}

}  // namespace
}  // namespace kalvor
