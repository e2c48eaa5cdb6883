// The SSE2 program must hold no AVX instruction: only the eight-lane libraries (the float-depth span's, AVX,
// and the mapped triangles', AVX2) may contain any, and each may define nothing but its own functions (a
// shared inline function compiled there would carry AVX encodings into every caller the linker points at it).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace kalvor {
namespace {

// Every layer library but the eight-lane ones.
const char* const LayerLibraries[] = {"scene", "raster", "maps", "pipeline", "shell"};

// The eight-lane libraries and the namespace of their own functions.
struct WideLibrary {
  std::string path;
  const char* ownNamespace;
};
const WideLibrary WideLibraries[] = {
    {std::string(KALVOR_BINARY_DIR) + "/src/libkalvor_avx_spans.a", "kalvor::avx::"},
    {std::string(KALVOR_BINARY_DIR) + "/src/libkalvor_avx2_spans.a", "kalvor::avx2::"},
};

bool RunCommand(const std::string& command, std::vector<std::string>& lines) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    lines.push_back(line);
  }
  return pclose(pipe) == 0;
}

// Disassembled instructions that use ymm/zmm registers or a VEX/EVEX encoding (every such mnemonic starts
// with 'v'; no instruction a compiler emits for plain code does). Lines read "  addr:\tmnemonic operands".
std::vector<std::string> AvxInstructions(const std::string& library) {
  std::vector<std::string> lines, found;
  if (!RunCommand("objdump -d --no-show-raw-insn '" + library + "' 2>/dev/null", lines)) return {"objdump failed"};
  for (const std::string& line : lines) {
    const size_t tab = line.find(":\t");
    if (tab == std::string::npos) continue;
    const size_t mnemonic = line.find_first_not_of(" \t", tab + 2);
    const bool vex = mnemonic != std::string::npos && line[mnemonic] == 'v';
    if (vex || line.find("%ymm") != std::string::npos || line.find("%zmm") != std::string::npos) found.push_back(line);
  }
  return found;
}

// Only the x86 SSE2 build has the AVX unit (kalvor_wide_span tells).
#if KALVOR_AVX_SPAN
#define SKIP_WITHOUT_AVX_UNIT()
#else
#define SKIP_WITHOUT_AVX_UNIT() GTEST_SKIP() << "this build has no eight-lane span"
#endif

TEST(AvxIsolationTest, LayerLibrariesHaveNoAvxInstruction) {
  SKIP_WITHOUT_AVX_UNIT();
  std::vector<std::string> probe;
  if (!RunCommand("objdump --version >/dev/null 2>&1", probe)) GTEST_SKIP() << "objdump not available";
  for (const char* layer : LayerLibraries) {
    const std::string library = std::string(KALVOR_BINARY_DIR) + "/src/libkalvor_" + layer + ".a";
    const std::vector<std::string> inLayer = AvxInstructions(library);
    EXPECT_TRUE(inLayer.empty()) << inLayer.size() << " AVX instructions in " << library << ", first: " << inLayer.front();
  }
  // The scan itself works: the eight-lane forms do use ymm registers.
  for (const WideLibrary& wide : WideLibraries) EXPECT_FALSE(AvxInstructions(wide.path).empty()) << wide.path;
}

TEST(AvxIsolationTest, AvxLibrariesDefineOnlyTheirOwnFunctions) {
  SKIP_WITHOUT_AVX_UNIT();
  for (const WideLibrary& wide : WideLibraries) {
    std::vector<std::string> symbols;
    if (!RunCommand("nm -C --defined-only '" + wide.path + "' 2>/dev/null", symbols)) GTEST_SKIP() << "nm not available";
    const std::string own = wide.ownNamespace;
    int owned = 0;
    for (const std::string& line : symbols) {
      // "address type name": global (T) and weak (W, V) definitions are what the linker may share.
      const size_t space = line.find(' ');
      if (space == std::string::npos || space + 3 > line.size()) continue;
      const char type = line[space + 1];
      if (type != 'T' && type != 'W' && type != 'V' && type != 'w' && type != 'v') continue;
      // The exception tables' one pointer to the C++ personality routine: data, the same in every unit.
      if (line.compare(space + 3, std::string::npos, "DW.ref.__gxx_personality_v0") == 0) continue;
      EXPECT_EQ(line.compare(space + 3, own.size(), own), 0) << "foreign definition in " << wide.path << ": " << line;
      ++owned;
    }
    EXPECT_GT(owned, 0) << wide.path;
  }
}

}  // namespace
}  // namespace kalvor
