// Hostile model paths, end to end: kalvor_render runs on each one (under a hang guard) and must end with the
// program's one message and exit 1, or, for a file of the main chunk id alone, draw a black frame and exit 0.
// ReadModelFile, which the viewer uses for the same path, must give the matching status.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/test_frame.h"
#include "raster/raster_types.h"
#include "shell/model_file.h"
#include "support/fixture_paths.h"

namespace kalvor {
namespace {

const std::string RenderProgram = std::string(KALVOR_BINARY_DIR) + "/kalvor_render";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

struct RunResult {
  bool finished = false;  // false: still running after the guard's limit, then killed
  int exitCode = -1;      // -1 when ended by a signal
  std::string err;
};

// Runs kalvor_render with `args`, stdin from /dev/null, stderr to a file. The limit only guards against a hang
// (a FIFO read that blocks forever); it is far above any normal run, sanitizers included.
RunResult RunRender(const std::vector<std::string>& args, const std::string& errPath) {
  std::vector<char*> argv;
  std::string program = RenderProgram;
  argv.push_back(program.data());
  std::vector<std::string> owned = args;
  for (std::string& a : owned) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || err < 0 || dup2(in, 0) < 0 || dup2(err, 2) < 0) _exit(127);
    execv(argv[0], argv.data());
    _exit(127);
  }
  RunResult r;
  if (pid < 0) return r;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      r.err = ReadAll(errPath);
      return r;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  r.finished = true;
  if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  r.err = ReadAll(errPath);
  return r;
}

class HostileModelPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(RenderProgram.c_str(), X_OK) != 0) GTEST_SKIP() << "no " << RenderProgram;
    char pattern[] = "/tmp/kalvor_hostile_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // The refused-file outcome for kalvor_render and the status ReadModelFile gives the viewer.
  void ExpectRefused(const std::string& model, const std::string& what) {
    SCOPED_TRACE(what);
    FileImage bytes;
    const ModelFileStatus status = ReadModelFile(model.c_str(), bytes);
    EXPECT_NE(status, ModelFileStatus::Loaded);
    const RunResult r = RunRender({"--model", model, "--raw", Path("frame.raw")}, Path("err.txt"));
    ASSERT_TRUE(r.finished) << "kalvor_render hangs";
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.err.rfind("kalvor_render: '" + model + "': ", 0), 0u) << r.err;
    EXPECT_EQ(access(Path("frame.raw").c_str(), F_OK), -1) << "a refused model still wrote a frame";
  }

  std::string dir_;
};

TEST_F(HostileModelPathTest, UnreadableOrNot3dsIsRefusedWithTheMessage) {
  const std::string fifo = Path("model.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ExpectRefused(dir_, "directory");
  ExpectRefused(fifo, "FIFO with no writer");
  ExpectRefused("/dev/zero", "endless character device");
  ExpectRefused(Path("missing.3ds"), "missing file");
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {
      {"empty.3ds", ""},
      {"one_byte.3ds", "M"},
      {"swapped.3ds", "=="},
      {"id_high_byte_only.3ds", std::string("\x4D\x00\x00\x00", 4)},
  };
  for (const auto& f : files) {
    WriteBytes(Path(f.name), f.bytes);
    ExpectRefused(Path(f.name), f.name);
  }
}

TEST_F(HostileModelPathTest, FileWithoutReadPermissionIsRefused) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  const std::string model = Path("locked.3ds");
  WriteBytes(model, "MM");
  ASSERT_EQ(chmod(model.c_str(), 0), 0);
  ExpectRefused(model, "no read permission");
}

TEST_F(HostileModelPathTest, MainChunkIdAloneDrawsAnEmptyMeshInBlack) {
  const std::string model = Path("mm.3ds");
  WriteBytes(model, "MM");
  FileImage bytes;
  ASSERT_EQ(ReadModelFile(model.c_str(), bytes), ModelFileStatus::Loaded);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), (std::vector<uint8_t>{0x4D, 0x4D}));

  // Round the two built-in objects back to the model, so the reader runs on the two bytes a second time.
  const RunResult r = RunRender({"--model", model, "--keys", "F2 F2 F2", "--frames", "3", "--raw",
                                 Path("frame.raw"), "--mesh", Path("mesh.txt")},
                                Path("err.txt"));
  ASSERT_TRUE(r.finished) << "kalvor_render hangs";
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string frame = ReadAll(Path("frame.raw"));
  ASSERT_EQ(frame.size(), static_cast<size_t>(FramePixels) * 4);
  EXPECT_EQ(frame.find_first_not_of('\0'), std::string::npos) << "an empty mesh must leave the frame black";
  EXPECT_EQ(ReadAll(Path("mesh.txt")), "vertices 0\nfaces 0\n");
}

}  // namespace
}  // namespace kalvor
