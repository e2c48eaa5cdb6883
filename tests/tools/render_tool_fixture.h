// Runs the headless renderer as a program in a scratch folder of its own: the fixture of its tests.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <pty.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kalvor {

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Compared as a bool, so that a mismatch of megabytes does not flood the log.
inline bool SameFile(const std::string& a, const std::string& b) { return ReadText(a) == ReadText(b); }

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

struct RunResult {
  int exitCode;
  std::string out, err;
};

// A scratch directory for each test; the program runs with its stdout and stderr in files there.
class RenderToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kalvor_render_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { ASSERT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // Runs `program` with `args`, stdin at /dev/null; stderr on a terminal of its own with `stderrTerminal`.
  RunResult RunProgram(const std::string& program, std::vector<std::string> args, bool stderrTerminal = false) const {
    args.insert(args.begin(), program);
    const std::string outPath = Path(".stdout"), errPath = Path(".stderr");
    int master = -1, slave = -1;
    if (stderrTerminal && openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return RunResult{-1, "", "openpty"};
    const pid_t pid = fork();
    if (pid == 0) {
      const int in = open("/dev/null", O_RDONLY);
      const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = stderrTerminal ? slave : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(in, 0);
      dup2(out, 1);
      dup2(err, 2);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(&a[0]);
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    std::string terminal;
    if (stderrTerminal) {
      close(slave);
      char buffer[4096];
      ssize_t n;
      while ((n = read(master, buffer, sizeof buffer)) > 0) terminal.append(buffer, static_cast<size_t>(n));
      close(master);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    RunResult r{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), ReadText(outPath),
                stderrTerminal ? terminal : ReadText(errPath)};
    unlink(outPath.c_str());
    unlink(errPath.c_str());
    return r;
  }
  RunResult Run(std::vector<std::string> args) const { return RunProgram(KALVOR_RENDER, std::move(args)); }

  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    DIR* d = opendir(dir_.c_str());
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    }
    closedir(d);
    return names;
  }

  std::string dir_;
};

}  // namespace kalvor
