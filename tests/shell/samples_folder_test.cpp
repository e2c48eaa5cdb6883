/*
 * Follows SamplesFolderFor through one scratch prefix that grows step by step: the answer stays
 * empty until a real directory stands at share/kalvor/samples.
 */
#include "shell/samples_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "support/temp_file.h"

namespace kalvor {
namespace {

// A prefix laid out as an installation: bin/kalvor and share/kalvor/samples beside it.
TEST(SamplesFolderTest, FoundBesideTheProgramsFolderOnlyWhenItExists) {
  testing::ScratchDir prefix;
  ASSERT_FALSE(prefix.path.empty());
  ASSERT_EQ(mkdir((prefix.path + "/bin").c_str(), 0755), 0);
  // No such file is created; the path text is enough.
  const std::string program = prefix.path + "/bin/kalvor";
  EXPECT_EQ(SamplesFolderFor(program), "");

  for (const char* part : {"/share", "/share/kalvor"}) ASSERT_EQ(mkdir((prefix.path + part).c_str(), 0755), 0);
  std::ofstream(prefix.path + "/share/kalvor/samples") << "a file, not a folder";
  EXPECT_EQ(SamplesFolderFor(program), "");

  // The file has to go first, as mkdir fails on a name already taken.
  ASSERT_EQ(std::remove((prefix.path + "/share/kalvor/samples").c_str()), 0);
  ASSERT_EQ(mkdir((prefix.path + "/share/kalvor/samples").c_str(), 0755), 0);
  const std::string found = SamplesFolderFor(program);
  // The ".." is kept unresolved, so bin must exist for the path to work.
  EXPECT_EQ(found, prefix.path + "/bin/../share/kalvor/samples");
  struct stat info;
  EXPECT_EQ(stat(found.c_str(), &info), 0);
  EXPECT_EQ(SamplesFolderFor("kalvor"), "");  // no folder in the path at all
}

}  // namespace
}  // namespace kalvor
