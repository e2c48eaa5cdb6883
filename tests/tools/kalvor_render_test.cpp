// kalvor_render run as a program: its command line, exit codes and output files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <png.h>

#include "common/version.h"
#include "raster/span_choice.h"
#include "support/fixture_paths.h"
#include "support/test_frame.h"
#include "tools/render_tool_fixture.h"

namespace kalvor {
namespace {

using Bytes = std::vector<uint8_t>;

// Size of a raw frame or depth dump at the default size: 1200 x 675 cells of four bytes, 3,240,000
// in all. The cast comes first so that the product is computed in size_t.
constexpr size_t FrameBytes = static_cast<size_t>(FramePixels) * 4;
// A colour map is 512 x 512 cells of four bytes, 1,048,576 in all. The bump map holds one byte per
// cell and is checked against a quarter of this.
constexpr size_t MapBytes = 512 * 512 * 4;

// A 3DS image built from chunks: id, 32-bit length including the 6-byte header, body.
std::string Chunk(uint16_t id, const std::string& body) {
  // The length is taken from the finished body, so nested chunks are built innermost first. An
  // empty body gives six bytes, for 0x4D4D these: 4D 4D 06 00 00 00.
  std::string out;
  const uint32_t length = static_cast<uint32_t>(body.size() + 6);
  out += static_cast<char>(id & 0xFF);
  out += static_cast<char>(id >> 8);
  for (int i = 0; i < 4; ++i) out += static_cast<char>((length >> (8 * i)) & 0xFF);
  return out + body;
}
// The braces select the constructor from a list of characters, so a zero byte is kept as content
// and does not end the string.
std::string U16(uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
// Copies the float in the host's byte order, which matches the file's on a little-endian host. The
// explicit length keeps zero bytes: 0.0f has four of them.
std::string F32(float f) {
  char b[4];
  std::memcpy(b, &f, 4);
  return std::string(b, 4);
}
// Builds a complete file with one object from flat lists. Coordinates come in threes and in file
// axes, and face indices in threes, so both list sizes must be multiples of three. Indices are not
// checked against the vertex count.
std::string SingleMesh(std::initializer_list<float> coords, std::initializer_list<uint16_t> faces) {
  std::string vertices = U16(static_cast<uint16_t>(coords.size() / 3));
  for (float c : coords) vertices += F32(c);
  std::string faceList = U16(static_cast<uint16_t>(faces.size() / 3));
  int k = 0;
  for (uint16_t i : faces) {
    faceList += U16(i);
    // A face entry is four words. After every third index the flags word is added as 0, so {0, 1,
    // 2, 0, 0, 1} is written as 0 1 2 0 and 0 0 1 0.
    if (++k % 3 == 0) faceList += U16(0);
  }
  const std::string mesh = Chunk(0x4100, Chunk(0x4110, vertices) + Chunk(0x4120, faceList));
  // The explicit length 4 takes in the zero byte that ends the object's name. Without it the
  // reader would take the first bytes of the mesh chunk as part of the name.
  return Chunk(0x4D4D, Chunk(0x3D3D, Chunk(0x4000, std::string("obj\0", 4) + mesh)));
}

// Each case must stop with exit status 2, an empty stdout and a single line on stderr that
// contains the given text. Misspelt options are expected to bring up the near match, such as
// --depth for --dpth. Several values lie just outside a limit: 14 is one past the last mode, 8332
// one below the default store of 8333, and 65536 one more than 16 bits hold.
TEST_F(RenderToolTest, UsageErrorsExitTwoWithOneLine) {
  const std::string model = testing::GeneratedModel("many_objects.3ds");
  const struct {
    std::vector<std::string> args;
    const char* mentions;
  } cases[] = {
      {{}, "--model"},
      {{"--model"}, "--model"},
      {{"--model", model, "--output", "x.png"}, "--out'"},
      {{"--model", model, "--dpth=x"}, "--depth"},
      {{"--model", model, "--keys", "Space Escape"}, "Escape"},
      {{"--model", model, "--keys=F8"}, "F8"},
      {{"--model", model, "--seed", "65536"}, "--seed"},
      {{"--model", model, "--seed", "-1"}, "--seed"},
      {{"--model", model, "--frames", "0"}, "--frames"},
      {{"--model", model, "--frames", "12x"}, "--frames"},
      {{"--model", model, "--span", "6"}, "--span"},
      {{"--model", model, "--map-lanes", "16"}, "--map-lanes"},
      {{"--model", model, "--threads", "0"}, "--threads"},
      {{"--model", model, "--threads", "-2"}, "--threads"},
      {{"--model", model, "--threads", "257"}, "--threads"},
      {{"--model", model, "--threads", "four"}, "--threads"},
      {{"--model", model, "--threads="}, "--threads"},
      {{"--model", model, "--threads", "8x", "--bench"}, "--threads"},
      {{"--model", model, "--bench-modes", "1,14"}, "--bench-modes"},
      {{"--model", model, "--bench-modes", "1,,2"}, "--bench-modes"},
      {{"--model", model, "--bench=1"}, "--bench"},
      {{"--model", model, "stray"}, "stray"},
      {{"--model", model}, "nothing to write"},
      {{"--model", model, "--keys", "Space"}, "nothing to write"},
      {{"--model", model, "--model", model, "--raw", "f.raw"}, "--model given twice"},
      {{"--model", model, "--out", "-", "--raw", "-"}, "stdout"},
      {{"--model", model, "--raw", "-", "--mesh", "-"}, "stdout"},
      {{"--model", model, "--out", "frame.raw"}, "--raw"},
      {{"--model", model, "--out", "frame"}, ".png"},
      {{"--model", model, "--capacity", "8332", "--raw", "f.raw"}, "--capacity"},
      {{"--model", model, "--capacity", "16777216", "--raw", "f.raw"}, "--capacity"},
      {{"--model", model, "--capacity", "8332", "--raw", "f.raw"}, "--capacity"},
      {{"--model", model, "--mode", "14", "--raw", "f.raw"}, "--mode"},
      {{"--model", model, "--mode", "-1", "--raw", "f.raw"}, "--mode"},
      {{"--model", model, "--alpha", "--raw", "f.raw"}, "--alpha"},
      {{"--model", model, "--alpha=1", "--out", "f.png"}, "--alpha"},
      // Found before the model is read: a missing model is not what is reported.
      {{"--model", "no/such.3ds", "--out", "f.jpg"}, ".png"},
  };
  // A size outside the limits, or not a size at all, names the limits; also before the model is read.
  const char* const badSizes[] = {"0x0",   "-5x100", "100",       "99999999x99999999", "8193x16", "16x8193",
                                  "15x16", "16x15",  "7681x4320", "4321x7680",         "x100",    "100x",
                                  "",      "1e3x16", " 64x64",    "64x64x2",           "0x10"};
  // The limits are tested from both sides. 15x16 and 16x15 miss the minimum by one, and 8193
  // exceeds the longest side by one. 7681x4320 has two permitted sides, but its 33,181,920 pixels
  // are more than the 33,177,600 of 7680x4320. The model does not exist, which alone would give
  // status 1, so status 2 shows that the size was judged first.
  for (const char* size : badSizes) {
    SCOPED_TRACE(size);
    const RunResult r = Run({"--model", "no/such.3ds", "--size", size, "--raw", "f.raw"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("--size takes WIDTHxHEIGHT, 16 to 8192 each side, at most 7680 x 4320 pixels"),
              std::string::npos)
        << r.err;
    // Exactly one newline means that the message is complete and that no usage text follows it.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  for (const auto& c : cases) {
    // The joined arguments appear with a failure, since the loop would otherwise not show which
    // case it was in.
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    const RunResult r = Run(c.args);
    EXPECT_EQ(r.exitCode, 2);
    // Stdout can carry image data when an output is "-", so error text must not end up there.
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

// Requested information is a success: status 0, text on stdout and nothing on stderr, the reverse
// of a usage error.
TEST_F(RenderToolTest, HelpAndVersionGoToStdout) {
  for (const char* option : {"--help", "--version"}) {
    const RunResult r = Run({option});
    EXPECT_EQ(r.exitCode, 0) << option;
    EXPECT_NE(r.out.find("kalvor_render"), std::string::npos) << option;
    EXPECT_TRUE(r.err.empty()) << option;
  }
  // The version line names the build's lane back end, and the eight-lane span where it runs.
  EXPECT_EQ(Run({"--version"}).out, std::string("kalvor_render ") + KalvorVersion + " (" + KalvorSimdBackEnd +
                                        (WideSpanAvailable() ? ", avx" : "") + ")\n");
}

TEST_F(RenderToolTest, UnusableModelsExitOneNamingPathAndCause) {
  // Opening a FIFO for reading normally waits for a writer, and none comes here. The tool has to
  // recognise the file type without such a wait, or this test would hang instead of failing.
  ASSERT_EQ(mkfifo(Path("fifo.3ds").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(Path("dir.3ds").c_str(), 0700), 0);
  // Three files that can be read but do not start with the two bytes of a main chunk. The message
  // shows as many leading bytes as there are, up to four and in file order: "M" gives 0x4D, and
  // "MZ r" gives 0x4D5A2072.
  WriteBytes(Path("empty.3ds"), "");
  WriteBytes(Path("one.3ds"), "M");
  WriteBytes(Path("other.3ds"), "MZ rest of a file");
  const struct {
    const char* name;
    const char* cause;
  } cases[] = {
      {"fifo.3ds", "not a regular file"},
      {"dir.3ds", "is a directory"},
      {"empty.3ds", "not a model file (it is empty)"},
      {"one.3ds", "not a model file (it starts with 0x4D)"},
      {"other.3ds", "not a model file (it starts with 0x4D5A2072)"},
      {"missing.3ds", "No such file or directory"},
  };
  for (const auto& c : cases) {
    const RunResult r = Run({"--model", Path(c.name), "--out", Path("never.png")});
    EXPECT_EQ(r.exitCode, 1) << c.name;
    // Compares the complete text, so a second line or a missing newline fails as well.
    EXPECT_EQ(r.err, "kalvor_render: '" + Path(c.name) + "': " + c.cause + "\n");
    EXPECT_TRUE(r.out.empty()) << c.name;
  }
  // A model that cannot be used must not leave an output file, not even an empty one.
  EXPECT_EQ(access(Path("never.png").c_str(), F_OK), -1);
}

TEST_F(RenderToolTest, UnreadableModelExitsOne) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads files whatever their permissions";
  // These two bytes load with status 0 in the next test, so the failure here comes from the
  // permissions and not from the content.
  WriteBytes(Path("locked.3ds"), "MM");
  ASSERT_EQ(chmod(Path("locked.3ds").c_str(), 0), 0);
  const RunResult r = Run({"--model", Path("locked.3ds"), "--raw", Path("f.raw")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "kalvor_render: '" + Path("locked.3ds") + "': Permission denied\n");
}

TEST_F(RenderToolTest, MainChunkAloneRendersAnEmptyFrame) {
  // The file holds a main chunk's id and ends before its length. That is enough to be taken as a
  // model, so the run succeeds with a warning and an empty mesh.
  WriteBytes(Path("mm.3ds"), "MM");
  const RunResult r = Run({"--model", Path("mm.3ds"), "--raw", Path("f.raw"), "--depth", Path("d.raw"), "--mesh",
                           Path("m.txt"), "--keys", "Space Space Space"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(r.out.empty());
  EXPECT_EQ(r.err, "kalvor_render: warning: '" + Path("mm.3ds") +
                       "': no triangle found; the file ends early, inside the chunk at byte 0\n");
  EXPECT_EQ(ReadText(Path("m.txt")), "vertices 0\nfaces 0\n");
  const std::string frame = ReadText(Path("f.raw"));
  ASSERT_EQ(frame.size(), FrameBytes);
  // No byte other than zero is found anywhere, so the frame is as it was cleared.
  EXPECT_EQ(frame.find_first_not_of('\0'), std::string::npos);
  // 327680000 = 0x13880000, little-endian, in every cell.
  const std::string depth = ReadText(Path("d.raw"));
  ASSERT_EQ(depth.size(), FrameBytes);
  // The string needs its explicit length because it starts with zero bytes. ASSERT ends the test
  // at the first wrong cell, where EXPECT could report 810,000 of them.
  for (size_t i = 0; i < depth.size(); i += 4) ASSERT_EQ(depth.compare(i, 4, std::string("\0\0\x88\x13", 4)), 0) << i;
}

// A model cut by the store, a file that ends inside a chunk and a file with no triangle each give one warning
// line; the exit status stays 0 and the frame is the one drawn without it.
TEST_F(RenderToolTest, PartialLoadsWarnWithWhatWasFoundKeptAndDropped) {
  // The counts follow from the model. Plinth and dumbbell have 24 + 2 x 4610 = 9244 vertices and
  // the ring adds 288, which makes 9532. Found less kept gives dropped: 9532 - 8333 = 1199 and
  // 19020 - 7359 = 11661.
  const std::string large = testing::GeneratedModel("large.3ds");
  const std::string whole = ReadText(large);
  // Half of the bytes end within the dumbbell's face list. Its vertices are all present, hence the
  // 9244 found, while the ring behind it is missing completely.
  WriteBytes(Path("half.3ds"), whole.substr(0, whole.size() / 2));
  // Here the length is present but 0, less than the six bytes of the header itself. That is
  // reported as a broken chunk, unlike the bare "MM", which is reported as a file that ends early.
  WriteBytes(Path("zero.3ds"), std::string("MM\0\0\0\0", 6));
  const struct {
    std::string model;
    std::vector<std::string> extra;
    std::vector<const char*> mentions;  // empty: no warning at all
  } cases[] = {
      {large, {}, {"9532 vertices and 19020 faces found, 8333 and 7359 kept, 1199 and 11661 dropped",
                   "holds 8333", "--capacity"}},
      {large, {"--capacity", "19020"}, {}},
      {large, {"--capacity", "9000"}, {"9000 and", "holds 9000"}},
      // The first half keeps its whole vertices and faces.
      {Path("half.3ds"), {}, {"9244 vertices and 7396 faces found, 8333 and 7358 kept",
                              "the file ends early, inside the chunk at byte 0"}},
      {Path("zero.3ds"), {}, {"no triangle found", "the chunk at byte 0 is broken"}},
      {testing::GeneratedModel("many_objects.3ds"), {}, {}},
  };
  for (const auto& c : cases) {
    // Where extra is not empty it holds an option and its value, so element 1 exists and is the
    // capacity.
    SCOPED_TRACE(c.model + (c.extra.empty() ? "" : " " + c.extra[1]));
    std::vector<std::string> args = {"--model", c.model, "--mesh", Path("m.txt")};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const RunResult r = Run(args);
    EXPECT_EQ(r.exitCode, 0);
    // With a capacity of 19020, the larger of the two counts, nothing is dropped and stderr has to
    // stay completely empty.
    if (c.mentions.empty()) {
      EXPECT_EQ(r.err, "");
      continue;
    }
    // A backward search that starts at position 0 can match only there, so this is a test for the
    // beginning of the text.
    EXPECT_EQ(r.err.rfind("kalvor_render: warning: '" + c.model + "': ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    for (const char* m : c.mentions) EXPECT_NE(r.err.find(m), std::string::npos) << m << " in " << r.err;
  }
}

TEST_F(RenderToolTest, CapacitySizesTheStoreAndLeavesSmallerModelsAlone) {
  const std::string large = testing::GeneratedModel("large.3ds");
  // 65535 leaves room for both counts of the model, so the mesh text starts with the full numbers
  // instead of the 8333 and 7359 of the default store.
  ASSERT_EQ(Run({"--model", large, "--capacity", "65535", "--mesh", Path("big.txt")}).exitCode, 0);
  EXPECT_EQ(ReadText(Path("big.txt")).rfind("vertices 9532\nfaces 19020\n", 0), 0u);
  // A model that fits draws the same frame and store at any capacity.
  const std::string small = testing::GeneratedModel("many_objects.3ds");
  // The store's size must not show in either output. The frame would reveal a change in drawing,
  // the mesh text a spare slot listed as an item.
  for (const char* capacity : {"8333", "65535"}) {
    const std::string run = capacity;
    ASSERT_EQ(Run({"--model", small, "--capacity", capacity, "--keys", "Space Space", "--raw", Path(run + ".raw"),
                   "--mesh", Path(run + ".txt")})
                  .exitCode,
              0);
  }
  EXPECT_TRUE(SameFile(Path("8333.raw"), Path("65535.raw")));
  EXPECT_TRUE(SameFile(Path("8333.txt"), Path("65535.txt")));
}

TEST_F(RenderToolTest, ModeStartsAsIfSpaceHadBeenPressedBeforeTheKeys) {
  const std::string model = testing::GeneratedModel("many_objects.3ds");
  // The start mode is 11: mode 3 is six presses on, mode 11 none.
  ASSERT_EQ(Run({"--model", model, "--mode", "3", "--keys", "F1 F3", "--frames", "2", "--raw", Path("mode.raw")}).exitCode, 0);
  // Six presses lead from 11 over 12, 13, 0, 1 and 2 to 3. F1 and F3 come after them, as they come
  // after --mode in the first run, so the two runs agree only if the mode is set before the keys
  // are played.
  ASSERT_EQ(Run({"--model", model, "--keys", "Space Space Space Space Space Space F1 F3", "--frames", "2", "--raw",
                 Path("keys.raw")})
                .exitCode,
            0);
  ASSERT_EQ(Run({"--model", model, "--mode", "11", "--raw", Path("start.raw")}).exitCode, 0);
  ASSERT_EQ(Run({"--model", model, "--raw", Path("plain.raw")}).exitCode, 0);
  EXPECT_TRUE(SameFile(Path("mode.raw"), Path("keys.raw")));
  EXPECT_TRUE(SameFile(Path("start.raw"), Path("plain.raw")));
  // Without this, the comparisons above would also hold if --mode and the keys had no effect at
  // all.
  EXPECT_FALSE(SameFile(Path("mode.raw"), Path("plain.raw")));
}

TEST_F(RenderToolTest, HomeReturnsToTheStartZoom) {
  const std::string model = testing::GeneratedModel("many_objects.3ds");
  // F3 is pressed twice and other keys follow, so Home has to restore the start value itself;
  // undoing the last step would not be enough.
  ASSERT_EQ(Run({"--model", model, "--keys", "F3 F3 F4 KP_Add Home", "--raw", Path("home.raw")}).exitCode, 0);
  ASSERT_EQ(Run({"--model", model, "--keys", "F3", "--raw", Path("zoomed.raw")}).exitCode, 0);
  ASSERT_EQ(Run({"--model", model, "--raw", Path("start.raw")}).exitCode, 0);
  EXPECT_TRUE(SameFile(Path("home.raw"), Path("start.raw")));
  // Shows that F3 does change the frame. Otherwise the equality above would prove nothing about
  // Home.
  EXPECT_FALSE(SameFile(Path("zoomed.raw"), Path("start.raw")));
}

TEST_F(RenderToolTest, HelpListsTheModesAndTheStartMode) {
  const RunResult r = Run({"--help"});
  ASSERT_EQ(r.exitCode, 0);
  // The newline directly after the name is part of the check: the lines of modes 0 and 13 must end
  // there, without the note that marks the start mode. Numbers are aligned to the right, hence
  // three spaces before 0 and two before 11.
  EXPECT_NE(r.out.find("   0  Nodes of object\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  11  Textured Line - Env. Mapping  (the viewer starts here)\n"), std::string::npos);
  EXPECT_NE(r.out.find("  13  Simple line without z coord. interp.\n"), std::string::npos);
  for (const char* option : {"--capacity", "--mode", "Home"}) EXPECT_NE(r.out.find(option), std::string::npos);
}

TEST_F(RenderToolTest, FloatDepthModeClearsWithTheFloatValue) {
  // A model without triangles leaves the depth cells at their clear value, so the dump shows that
  // value directly.
  WriteBytes(Path("mm.3ds"), "MM");
  // Mode 11 to 10 is thirteen steps.
  std::string keys;
  // The presses pass 12 and 13, wrap to 0 and go on to 10: 2 + 1 + 10 = 13. The space left after
  // the last key must be accepted.
  for (int i = 0; i < 13; ++i) keys += "Space ";
  ASSERT_EQ(Run({"--model", Path("mm.3ds"), "--keys", keys, "--depth", Path("d.raw")}).exitCode, 0);
  const std::string depth = ReadText(Path("d.raw"));
  ASSERT_EQ(depth.size(), FrameBytes);
  // Read as a little-endian word these bytes are 0x45BB80CD, the clear value that the alpha test
  // uses for mode 10. The first and the last cell are compared, so a clear that stops early is
  // noticed too.
  EXPECT_EQ(depth.compare(0, 4, std::string("\xCD\x80\xBB\x45", 4)), 0);
  EXPECT_EQ(depth.compare(FrameBytes - 4, 4, std::string("\xCD\x80\xBB\x45", 4)), 0);
}

// --alpha: the same colours as the raw frame, opaque exactly where the depth buffer left its clear value, for a
// mode with the integer depth and the float-depth mode.
TEST_F(RenderToolTest, AlphaIsOpaqueWhereTheModeWroteADepth) {
  // The clear value depends on the mode, so each case brings its own. Comparing with the other one
  // would make the whole background count as drawn.
  const struct {
    int mode;
    uint32_t clear;
  } cases[] = {{2, 0x13880000u}, {10, 0x45BB80CDu}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_EQ(Run({"--model", testing::SourcePath("samples/torus.3ds"), "--mode", std::to_string(c.mode), "--alpha", "--out",
                   Path("a.png"), "--raw", Path("a.raw"), "--depth", Path("a.depth")})
                  .exitCode,
              0);
    png_image image{};
    // libpng's simplified interface requires the version to be set before the first call.
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, Path("a.png").c_str())) << image.message;
    // At this point the field still describes the file. It has to be checked before the assignment
    // below, which turns it into the format wanted from the read.
    EXPECT_EQ(image.format, static_cast<png_uint_32>(PNG_FORMAT_RGBA));
    ASSERT_EQ(image.width * image.height, 1200u * 675u);
    image.format = PNG_FORMAT_RGBA;
    // The macro derives the size from width, height and the format just set, so it must come after
    // that assignment. With four bytes per pixel the result is 3,240,000.
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) << image.message;
    const std::string raw = ReadText(Path("a.raw")), depth = ReadText(Path("a.depth"));
    ASSERT_EQ(raw.size(), FrameBytes);
    ASSERT_EQ(depth.size(), FrameBytes);
    // Mismatches are counted and reported once, so a wrong image does not print a line for every
    // pixel.
    size_t opaque = 0, wrong = 0;
    for (size_t i = 0; i < 1200u * 675u; ++i) {
      uint32_t cell;
      std::memcpy(&cell, &depth[i * 4], 4);
      const uint8_t alpha = cell != c.clear ? 255 : 0;
      opaque += alpha != 0;
      const uint8_t* p = &rgba[i * 4];
      const auto* b = reinterpret_cast<const uint8_t*>(&raw[i * 4]);
      // A raw cell lies in memory as blue, green, red, while the PNG gives red, green, blue; so
      // bytes 0 and 2 are compared crosswise. A pixel adds at most one to the count, however many
      // of its channels differ.
      wrong += p[0] != b[2] || p[1] != b[1] || p[2] != b[0] || p[3] != alpha;
    }
    EXPECT_EQ(wrong, 0u);
    // The bounds rule out trivial results: a frame with nothing drawn and one that is opaque
    // throughout would both pass the comparison above. The upper bound is 405,000 pixels.
    EXPECT_GT(opaque, 10000u);  // the torus covers a good part of the frame, not all of it
    EXPECT_LT(opaque, 1200u * 675u / 2);
  }
}

// --size: the PNG, the raw frame and the depth buffer have the frame's width and height (no row padding), the
// bench header names the size, and the smallest and the largest sizes are taken.
TEST_F(RenderToolTest, SizeShapesEveryOutput) {
  const std::string model = testing::SourcePath("samples/torus.3ds");
  // An odd width makes row padding visible: 17 x 16 x 4 is 1088 bytes, and rows written with their
  // padding would give more. The capital X must be accepted like the small one.
  const RunResult r = Run({"--model", model, "--size", "17X16", "--out", Path("s.png"), "--raw", Path("s.raw"),
                           "--depth", Path("s.depth"), "--keys", "F1", "--frames", "3"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string png = ReadText(Path("s.png"));
  // The ten bytes compared next start at 16, after the 8-byte signature and the length and name of
  // the first chunk. They hold width, height, bit depth and colour type and end at byte 26.
  ASSERT_GT(png.size(), 26u);
  EXPECT_EQ(png.compare(16, 10, std::string("\0\0\0\x11\0\0\0\x10\x08\x02", 10)), 0);  // 17 x 16, RGB
  const std::string raw = ReadText(Path("s.raw"));
  EXPECT_EQ(raw.size(), 17u * 16u * 4u);
  EXPECT_EQ(ReadText(Path("s.depth")).size(), 17u * 16u * 4u);
  EXPECT_NE(raw.find_first_not_of('\0'), std::string::npos);  // the object is drawn, not only the cleared frame
  // 16x16 is the smallest size. The other three have exactly 33,177,600 pixels, the most allowed;
  // 8192x4050 reaches the longest side at the same time.
  for (const char* size : {"16x16", "7680x4320", "4320x7680", "8192x4050"}) {
    SCOPED_TRACE(size);
    const RunResult big = Run({"--model", model, "--size", size, "--raw", Path("b.raw")});
    ASSERT_EQ(big.exitCode, 0) << big.err;
    const std::string text(size);
    const size_t x = text.find('x');
    // The expected size is computed from the same text that was passed to the tool. For the
    // largest frames it is 132,710,400 bytes.
    EXPECT_EQ(ReadText(Path("b.raw")).size(), std::stoul(text.substr(0, x)) * std::stoul(text.substr(x + 1)) * 4u);
  }
  // No output file is named here: --bench alone is enough to do, where a run without it would end
  // with "nothing to write".
  const RunResult bench = Run({"--model", model, "--size", "256x128", "--bench", "--bench-modes", "1",
                               "--bench-frames", "1"});
  ASSERT_EQ(bench.exitCode, 0) << bench.err;
  EXPECT_NE(bench.out.find("; size 256x128;"), std::string::npos) << bench.out;
}

TEST_F(RenderToolTest, OutputsHaveTheirFormatsAndBothOptionFormsAgree) {
  const std::string model = testing::GeneratedModel("many_objects.3ds");
  const RunResult a = Run({"--model", model, "--keys", "Space Space", "--frames", "3", "--out", Path("a.png"),
                           "--raw", Path("a.raw"), "--maps", Path("maps")});
  ASSERT_EQ(a.exitCode, 0) << a.err;
  EXPECT_TRUE(a.out.empty());
  EXPECT_TRUE(a.err.empty());
  // The same run with every option in the "--name=value" form. Equal files below show that both
  // forms are parsed alike and that a repeated run writes the same bytes.
  const RunResult b = Run({"--model=" + model, "--keys=Space Space", "--frames=3", "--out=" + Path("b.png"),
                           "--raw=" + Path("b.raw")});
  ASSERT_EQ(b.exitCode, 0) << b.err;
  const std::string png = ReadText(Path("a.png"));
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
  // IHDR: width 1200, height 675, 8 bits, colour type 2 (RGB).
  EXPECT_EQ(png.compare(16, 10, std::string("\0\0\x04\xB0\0\0\x02\xA3\x08\x02", 10)), 0);
  // Compares as a bool, so that a mismatch does not print two whole images into the log.
  EXPECT_TRUE(png == ReadText(Path("b.png")));
  EXPECT_TRUE(SameFile(Path("a.raw"), Path("b.raw")));
  EXPECT_EQ(ReadText(Path("a.raw")).size(), FrameBytes);
  for (const char* name : {"shade.bgra", "light.bgra", "texture.bgra"}) {
    EXPECT_EQ(ReadText(Path("maps/") + name).size(), MapBytes) << name;
  }
  // One byte per cell instead of four: 262,144 bytes.
  EXPECT_EQ(ReadText(Path("maps/bump.u8")).size(), MapBytes / 4);
  // The PNG also goes to stdout, and nothing else does.
  const RunResult c = Run({"--model", model, "--keys", "Space Space", "--frames", "3", "--out", "-"});
  ASSERT_EQ(c.exitCode, 0) << c.err;
  // Equality with the file shows that nothing was mixed into the stream, neither a message before
  // the image nor a newline after it.
  EXPECT_TRUE(c.out == png);
  // Only the requested files, no temporaries left behind.
  std::vector<std::string> entries = Entries();
  // A directory is read in no particular order, so the names are sorted before they are compared.
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"a.png", "a.raw", "b.png", "b.raw", "maps"}));
}

TEST_F(RenderToolTest, AFailedWriteIsReportedAndLeavesNoTemporary) {
  const std::string model = testing::GeneratedModel("many_objects.3ds");
  // The directory carries the name of the output. A regular file cannot be renamed over it, so the
  // failure comes at the last step, after the data has been written.
  ASSERT_EQ(mkdir(Path("taken.png").c_str(), 0700), 0);
  const char* const targets[] = {"--out", "--raw", "--depth", "--mesh"};
  for (const char* option : targets) {
    SCOPED_TRACE(option);
    // A directory in the way: the rename over it fails.
    const RunResult r = Run({"--model", model, option, Path("taken.png")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("taken"), std::string::npos) << r.err;
    // Here the parent directory does not exist, so the write fails at the start, before there is
    // any temporary.
    const RunResult missing = Run({"--model", model, option, Path("no/such/dir/file.png")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_FALSE(missing.err.empty());
  }
  // Checked once after all eight failed runs. A temporary left by any of them would appear next to
  // the directory.
  EXPECT_EQ(Entries(), std::vector<std::string>{"taken.png"});
}

TEST_F(RenderToolTest, OutputToADeviceIsWrittenInPlace) {
  // Renaming a temporary over /dev/null would replace the device by a plain file.
  const RunResult r = Run({"--model", testing::GeneratedModel("many_objects.3ds"), "--raw", "/dev/null"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  struct stat info;
  ASSERT_EQ(stat("/dev/null", &info), 0);
  // The path must still be a character device after the run. A plain file in its place would show
  // that the output had been renamed over it.
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  // The directory must be empty too: writing in place needs no temporary there.
  EXPECT_EQ(Entries(), std::vector<std::string>{});
}

TEST_F(RenderToolTest, FixedSeedMakesTabReproducible) {
  const std::string model = testing::GeneratedModel("many_objects.3ds");
  // Two runs with identical arguments. Their maps have to agree byte for byte, which requires the
  // random numbers to depend on the seed alone and not on time or process.
  for (const char* run : {"a", "b"}) {
    ASSERT_EQ(Run({"--model", model, "--keys", "Tab Tab", "--seed", "777", "--maps", Path(run)}).exitCode, 0);
  }
  ASSERT_EQ(Run({"--model", model, "--keys", "Tab", "--seed", "778", "--maps", Path("c")}).exitCode, 0);
  ASSERT_EQ(Run({"--model", model, "--maps", Path("start")}).exitCode, 0);
  EXPECT_TRUE(SameFile(Path("a/shade.bgra"), Path("b/shade.bgra")));
  EXPECT_TRUE(SameFile(Path("a/light.bgra"), Path("b/light.bgra")));
  // Tab must change the map in the first place. If it did nothing, the two runs would agree
  // whatever the seed was used for.
  EXPECT_FALSE(SameFile(Path("a/shade.bgra"), Path("start/shade.bgra")));
  EXPECT_FALSE(SameFile(Path("c/shade.bgra"), Path("a/shade.bgra")));
}

TEST_F(RenderToolTest, MeshTextListsEveryItem) {
  // Three vertices, one of them NaN, and two faces (the second degenerate).
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The NaN has its sign bit set, because C libraries may print such a value as "-nan". The second
  // face uses vertex 0 twice and so has no area; it must be listed all the same.
  WriteBytes(Path("nan.3ds"), SingleMesh({0, 0, 0, 1, 0, 0, 0, -nan, 1}, {0, 1, 2, 0, 0, 1}));
  const RunResult r = Run({"--model", Path("nan.3ds"), "--mesh", Path("m.txt"), "--out", Path("m.png")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::istringstream text(ReadText(Path("m.txt")));
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  // Two header lines, then 3 vertices, 2 faces, 2 face normals, 3 vertex normals and 3 texture
  // coordinates: 15 lines. ASSERT is needed because the lines are indexed below.
  ASSERT_EQ(lines.size(), 2u + 3 + 2 + 2 + 3 + 3) << ReadText(Path("m.txt"));
  EXPECT_EQ(lines[0], "vertices 3");
  EXPECT_EQ(lines[1], "faces 2");
  const char* const tags[] = {"v 0 ", "v 1 ", "v 2 ", "f 0 0 1 2", "f 1 0 0 1", "fn 0 ", "fn 1 ",
                              "vn 0 ", "vn 1 ", "vn 2 ", "t 0 ", "t 1 ", "t 2 "};
  // The 13 tags belong to the lines after the two headers, hence the offset of 2. They also fix
  // the order of the sections.
  for (size_t i = 0; i < std::size(tags); ++i) EXPECT_EQ(lines[i + 2].rfind(tags[i], 0), 0u) << lines[i + 2];
  const std::string all = ReadText(Path("m.txt"));
  EXPECT_NE(all.find(" nan"), std::string::npos);
  // The text must be the same on every platform, so NaN is written without a sign.
  EXPECT_EQ(all.find("-nan"), std::string::npos);
}

TEST_F(RenderToolTest, MeshTextFloatsRoundTrip) {
  const RunResult r = Run({"--model", testing::GeneratedModel("large.3ds"), "--mesh", Path("m.txt")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::istringstream text(ReadText(Path("m.txt")));
  std::string tag;
  int vertices = 0, faces = 0;
  // The header alternates words and numbers, so one tag variable takes both words. Without
  // --capacity the vertex count is the 8333 that the store kept.
  text >> tag >> vertices >> tag >> faces;
  ASSERT_GT(vertices, 0);
  // Every vertex printed with nine significant digits reads back to a float inside the unit box.
  for (int i = 0; i < vertices; ++i) {
    int index;
    float x, y, z;
    // The stream turns false as soon as a field is missing or is no number, so a damaged line ends
    // the test here instead of leaving old values to be checked.
    ASSERT_TRUE(text >> tag >> index >> x >> y >> z);
    ASSERT_EQ(tag, "v");
    ASSERT_EQ(index, i);
    ASSERT_LE(std::max({std::abs(x), std::abs(y), std::abs(z)}), 1.0f);
  }
}

TEST_F(RenderToolTest, SpanWidthFollowsTheProcessor) {
  const std::string model = testing::GeneratedModel("many_objects.3ds");
  const RunResult four = Run({"--model", model, "--span", "4", "--raw", "/dev/null"});
  EXPECT_EQ(four.exitCode, 0) << four.err;
  const RunResult eight = Run({"--model", model, "--span=8", "--raw", "/dev/null"});
  // The test asks the same question as the tool, on the same processor, and accepts either answer.
  // Where eight lanes are missing, an explicit request must be refused as a usage error and not
  // quietly replaced by four.
  if (WideSpanAvailable()) {
    EXPECT_EQ(eight.exitCode, 0) << eight.err;
  } else {
    EXPECT_EQ(eight.exitCode, 2);
    EXPECT_NE(eight.err.find("AVX"), std::string::npos);
  }
}

// Modes 4 and 8 in four lanes, in eight where the processor has AVX2 (else a usage error naming it) and in the
// default (the widest): the same frame and depth bytes, with and without the map keys.
TEST_F(RenderToolTest, MapLanesFollowTheProcessorAndDrawTheSameBytes) {
  const std::string model = testing::GeneratedModel("large.3ds");
  const struct {
    const char* mode;
    const char* keys;
  } cases[] = {{"4", "KP_Add"}, {"8", "KP_Add"}, {"4", "F6 F7 F1"}, {"8", "F6 F7 F1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << ", keys " << c.keys);
    std::vector<std::string> outputs;
    for (const char* lanes : {"4", "8", ""}) {
      // Each lane setting writes files of its own, so a run cannot be compared with what the one
      // before it left. The default has an empty suffix: "frame" and "depth".
      const std::string raw = Path(std::string("frame") + lanes), depth = Path(std::string("depth") + lanes);
      std::vector<std::string> args = {"--model", model, "--mode", c.mode, "--keys", c.keys,
                                       "--frames", "3",  "--raw",  raw,    "--depth", depth};
      if (*lanes != '\0') args.insert(args.end(), {"--map-lanes", lanes});
      const RunResult r = Run(args);
      // Only the explicit request for eight lanes may be refused. It then adds nothing to the
      // outputs, and the default run is still compared with the four-lane one.
      if (std::string(lanes) == "8" && !WideMapSpansAvailable()) {
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find("AVX2"), std::string::npos) << r.err;
        continue;
      }
      ASSERT_EQ(r.exitCode, 0) << r.err;
      outputs.push_back(ReadText(raw) + ReadText(depth));
    }
    // The first entry is the four-lane run, since that setting comes first and must succeed. Frame
    // and depth together are 6,480,000 bytes; without this check, empty files would compare as
    // equal.
    ASSERT_EQ(outputs[0].size(), 2 * FrameBytes);
    for (size_t i = 1; i < outputs.size(); ++i) EXPECT_TRUE(outputs[i] == outputs[0]) << "run " << i;
  }
}

// The same files from every thread count, the default (every processor) included.
TEST_F(RenderToolTest, ThreadCountsWriteTheSameFiles) {
  const std::string model = testing::GeneratedModel("large.3ds");
  // Starting from mode 11, three presses lead to mode 0 and nine to mode 6, so two different ways
  // of drawing are covered.
  for (const char* keys : {"Space Space Space", "F1 Space Space Space Space Space Space Space Space Space"}) {
    SCOPED_TRACE(keys);
    std::vector<std::string> outputs;
    // One thread comes first and is the reference for the others. The empty string leaves the
    // option out.
    for (const char* threads : {"1", "2", "15", ""}) {
      const std::string raw = Path(std::string("frame") + threads), depth = Path(std::string("depth") + threads);
      std::vector<std::string> args = {"--model", model, "--keys", keys,   "--frames",
                                       "3",       "--raw", raw,    "--depth", depth};
      if (*threads != '\0') args.insert(args.end(), {"--threads", threads});
      const RunResult r = Run(args);
      ASSERT_EQ(r.exitCode, 0) << r.err;
      outputs.push_back(ReadText(raw) + ReadText(depth));
    }
    ASSERT_EQ(outputs[0].size(), 2 * FrameBytes);
    for (size_t i = 1; i < outputs.size(); ++i) EXPECT_TRUE(outputs[i] == outputs[0]) << "run " << i;
  }
}

TEST_F(RenderToolTest, BenchPrintsOneLinePerModeThenFloorAndStartup) {
  // Only the format is checked; the figures are measurements.
  const RunResult r = Run({"--model", testing::GeneratedModel("many_objects.3ds"), "--keys", "F2", "--bench",
                           "--bench-modes", "13,0", "--bench-frames", "2", "--threads", "3", "--span", "4"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(r.err.empty());
  std::istringstream text(r.out);
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  // One header, two modes, the floor and the startup line. The fixed indices below depend on this
  // count.
  ASSERT_EQ(lines.size(), 5u) << r.out;
  // After F2 the heart is shown: 76 vertices and 108 faces.
  EXPECT_EQ(lines[0], "# mode ms/frame frames/s label; threads 3; span 4; size 1200x675; model heart; vertices 76; faces 108");
  // Without the header, line i belongs to modes[i], and floor and startup move to 2 and 3.
  lines.erase(lines.begin());
  const struct {
    const char* mode;
    const char* name;
  } modes[] = {{"13 ", "\"Simple line without z coord. interp.\""}, {"0 ", "\"Nodes of object\""}};
  for (int i = 0; i < 2; ++i) {
    std::istringstream line(lines[i]);
    std::string mode;
    // The start values are negative, so a figure that was not read could not pass as a
    // measurement. Zero is accepted.
    double ms = -1, fps = -1;
    ASSERT_TRUE(line >> mode >> ms >> fps) << lines[i];
    EXPECT_EQ(mode + " ", modes[i].mode);
    EXPECT_GE(ms, 0.0);
    EXPECT_GE(fps, 0.0);
    // Takes everything from the first quotation mark to the end of the line, so the label must be
    // complete and nothing may follow it.
    const std::string name = lines[i].substr(lines[i].find('"'));
    EXPECT_EQ(name, modes[i].name);
  }
  EXPECT_EQ(lines[2].rfind("floor ", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3].rfind("startup ", 0), 0u) << lines[3];
}

}  // namespace
}  // namespace kalvor
