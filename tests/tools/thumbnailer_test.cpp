// kalvor-thumbnailer run as a program: the thumbnail against kalvor_render's frame of the same pose, its
// transparent background, usage errors, hostile files, and the limits under an address-space limit.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "support/fixture_paths.h"
#include "support/model_writer.h"
#include "tools/render_tool_fixture.h"

namespace kalvor {
namespace {

using testing::Bytes;

// Copies by iterator range, so zero bytes inside a model file survive on the way to WriteBytes.
std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

struct Rgba {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;  // red, green, blue, alpha
};

// Decodes a PNG to 8-bit RGBA through libpng's simplified API. The result is true only when the
// file itself is stored as plain RGBA; a file of another format still fills the image but gives
// false. If the header can't be read, the image is left untouched.
bool ReadRgba(const std::string& path, Rgba& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
  // After the header is read this field holds the file's own format, so it must be looked at
  // before the next line replaces it with the format wanted for the output.
  const bool rgba = png.format == PNG_FORMAT_RGBA;
  png.format = PNG_FORMAT_RGBA;
  image.width = png.width;
  image.height = png.height;
  // The size follows from the dimensions and the requested format, so the format has to be set
  // first: 16 by 16 pixels of 4 bytes give 1024.
  image.pixels.resize(PNG_IMAGE_SIZE(png));
  return png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr) != 0 && rgba;
}

class ThumbnailerTest : public RenderToolTest {
 protected:
  // Comes back once the program has ended. RunProgram reports 127 when the program could not be
  // started and 128 plus the signal number after a crash, so the exact codes 1 and 2 expected
  // below can't be met by a crash.
  RunResult Thumb(const std::vector<std::string>& args) const { return RunProgram(KALVOR_THUMBNAILER, args); }
};

TEST_F(ThumbnailerTest, DrawsTheObliqueTexturedPoseAtItsSizeOnTransparency) {
  const std::string model = testing::GeneratedModel("many_objects.3ds");
  for (const char* size : {"16", "100", "256"}) {
    SCOPED_TRACE(size);
    const RunResult r = Thumb({"-s", size, model, Path("thumb.png")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The same pose and mode as the renderer's frame 39 in mode 6, drawn at that size: the same bytes.
    const std::string side = std::string(size) + "x" + size;
    ASSERT_EQ(Run({"--model", model, "--mode", "6", "--frames", "40", "--size", side, "--threads", "1", "--alpha",
                   "--out", Path("frame.png")})
                  .exitCode,
              0);
    // Comparing whole files covers the PNG encoding as well as the pixels.
    EXPECT_TRUE(SameFile(Path("thumb.png"), Path("frame.png")));
    Rgba image;
    // Has to stop the test on failure, because the alpha check below indexes pixels, which is
    // empty when the header can't be read.
    ASSERT_TRUE(ReadRgba(Path("thumb.png"), image));
    EXPECT_EQ(image.width, std::stoul(size));
    EXPECT_EQ(image.height, std::stoul(size));
    EXPECT_EQ(image.pixels[3], 0) << "the top left corner is background";
    size_t opaque = 0;
    // Alpha is every fourth byte, starting at index 3. Only full opacity counts, so partly
    // transparent pixels add nothing.
    for (size_t i = 3; i < image.pixels.size(); i += 4) opaque += image.pixels[i] == 255;
    // At size 16 there are 1024 bytes, hence 256 pixels, and a tenth is 25: at least 26 must be
    // opaque.
    EXPECT_GT(opaque, image.pixels.size() / 4 / 10) << "the model covers a good part of the square";
  }
}

TEST_F(ThumbnailerTest, UsageErrorsExitTwoWithOneLine) {
  const std::string model = testing::GeneratedModel("many_objects.3ds");
  const std::string out = Path("t.png");
  // The model is the one the drawing test uses, which leaves the arguments as the reason for
  // refusal: sizes just outside the range or not plain numbers, a missing, repeated or unknown
  // option, and too few or too many paths.
  const std::vector<std::vector<std::string>> cases = {
      {"-s", "15", model, out},   {"-s", "2049", model, out}, {"-s", "big", model, out}, {"-s", "-64", model, out},
      {"-s", "", model, out},     {"-s", "1e2", model, out},  {model, out},              {"-s", "64", model},
      {"-s", "64", model, out, "extra"}, {"-s", "64", "-s", "64", model, out},       {"-s"},
      {"--size", "64", model, out},
  };
  for (const auto& args : cases) {
    std::string joined;
    for (const std::string& a : args) joined += a + " ";
    SCOPED_TRACE(joined);
    const RunResult r = Thumb(args);
    EXPECT_EQ(r.exitCode, 2);
    // Searching backwards from position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(r.err.rfind("kalvor-thumbnailer: ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(Entries(), std::vector<std::string>{});
  }
}

TEST_F(ThumbnailerTest, HostileFilesFailWithOneLineAndNoThumbnail) {
  using namespace testing;
  const std::vector<FileVertex> triangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  const Bytes whole = MainChunk(EditorChunk(NamedObject("t", TriangleMesh(Cat({VertexList(triangle),
                                                                                FaceList({{0, 1, 2, 0}})})))));
  struct Case {
    const char* name;
    std::string bytes;  // the file's bytes; a directory or FIFO is made instead where the name says so
    const char* mentions;
  };
  // In huge_counts.3ds both lists announce 65535 entries and hold none. In lost_buffers.gltf the
  // JSON is consistent, 3 positions of 3 four-byte floats making 36 bytes, but gone.bin is not
  // created. A lone quote in the last column asks only that the message contain a quote character.
  const std::vector<Case> cases = {
      {"empty.3ds", "", "empty"},
      {"truncated.3ds", AsText(whole).substr(0, whole.size() - 20), "ends early"},
      {"header.3ds", "MM\x10", "'"},
      {"huge_counts.3ds",
       AsText(MainChunk(EditorChunk(NamedObject("t", TriangleMesh(Cat({VertexListWithCount(65535, {}),
                                                                        FaceListWithCount(65535, {})})))))),
       "'"},
      {"no_faces.3ds", AsText(MainChunk(EditorChunk(NamedObject("t", TriangleMesh(VertexList(triangle)))))),
       "no triangle"},
      {"not_a_model.3ds", "MZ\x90\x00 this is a program", "'"},
      {"lost_buffers.gltf",
       R"({"asset":{"version":"2.0"},"buffers":[{"uri":"gone.bin","byteLength":36}],)"
       R"("bufferViews":[{"buffer":0,"byteLength":36}],"accessors":[{"bufferView":0,"componentType":5126,)"
       R"("count":3,"type":"VEC3"}],"meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],)"
       R"("nodes":[{"mesh":0}],"scenes":[{"nodes":[0]}]})",
       "'"},
      {"a_folder.3ds", "", "directory"},
      {"a_fifo.3ds", "", "not a regular file"},
      {"missing.3ds", "", "No such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string input = Path(c.name);
    const std::string name = c.name;
    if (name == "a_folder.3ds") {
      ASSERT_EQ(mkdir(input.c_str(), 0755), 0);
    } else if (name == "a_fifo.3ds") {
      // Nothing writes to this FIFO, so a blocking open for reading would wait without end, and
      // RunProgram has no time limit: the test would hang instead of failing.
      ASSERT_EQ(mkfifo(input.c_str(), 0644), 0);
    } else if (name != "missing.3ds") {
      WriteBytes(input, c.bytes);
    }
    // Taken after the input is made and before kept.png, so the input belongs to both listings and
    // kept.png must be removed before the second.
    std::vector<std::string> before = Entries();
    WriteBytes(Path("kept.png"), "an older thumbnail");
    // The first output does not exist and must not appear; the second does and must keep its old
    // content.
    for (const char* output : {"new.png", "kept.png"}) {
      SCOPED_TRACE(output);
      const RunResult r = Thumb({"-s", "64", input, Path(output)});
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_EQ(r.err.rfind("kalvor-thumbnailer: ", 0), 0u) << r.err;
      EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_EQ(ReadText(Path("kept.png")), "an older thumbnail");
    unlink(Path("kept.png").c_str());
    std::vector<std::string> after = Entries();
    // The directory is listed in no particular order, so both lists are sorted before they are
    // compared.
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before) << "no thumbnail and no temporary";
    ASSERT_EQ(std::system(("rm -rf '" + input + "'").c_str()), 0);
  }
}

// The largest 3DS file accepted: the largest store's vertices and faces, then padding the reader steps over
// up to the limit. It is drawn in 300 MB of address space; one byte more is refused before it is read.
TEST_F(ThumbnailerTest, TheLargestAccepted3dsDrawsIn300MegabytesAndALargerOneIsRefused) {
  using namespace testing;
  if (std::system("prlimit --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "prlimit is not installed";
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit; the plain build runs this";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit; the plain build runs this";
#endif
#endif
  constexpr size_t Limit = 64u << 20;
  std::vector<FileVertex> vertices;
  for (int i = 0; i < 65535; ++i) {
    vertices.push_back({std::cos(i * 0.01f) * (1 + i % 7), std::sin(i * 0.01f) * (1 + i % 5), i * 0.0001f});
  }
  std::vector<FileFace> faces;
  // The counter stops at 65535, the largest value of its type; a bound one higher would wrap to 0
  // and loop for ever.
  for (uint16_t i = 0; i < 65535; ++i) {
    // The sums are made as int and wrapped back to valid vertex indices: the last face, 65534,
    // uses vertices 65534, 0 and 6.
    faces.push_back({i, static_cast<uint16_t>((i + 1) % 65535), static_cast<uint16_t>((i + 7) % 65535), 0});
  }
  const Bytes mesh = NamedObject("big", TriangleMesh(Cat({VertexList(vertices), FaceList(faces)})));
  const size_t headers = 6 + 6 + 6;  // main, editor and the padding chunk
  // The subtraction below is unsigned and would wrap to a huge padding size if the mesh did not
  // fit.
  ASSERT_LT(mesh.size() + headers, Limit);
  const Bytes padding = ChunkOf(0x7777, Bytes(Limit - mesh.size() - headers, 0));
  const Bytes largest = MainChunk(EditorChunk(Cat({mesh, padding})));
  ASSERT_EQ(largest.size(), Limit);
  WriteBytes(Path("largest.3ds"), AsText(largest));
  // RunProgram uses execv, which does not search PATH, hence the full path. prlimit sets the limit
  // and then becomes the thumbnailer, so the exit code is the thumbnailer's own.
  const RunResult drawn = RunProgram("/usr/bin/prlimit", {"--as=300000000", KALVOR_THUMBNAILER, "-s", "256",
                                                           Path("largest.3ds"), Path("largest.png")});
  EXPECT_EQ(drawn.exitCode, 0) << drawn.err;
  Rgba image;
  EXPECT_TRUE(ReadRgba(Path("largest.png"), image));
  EXPECT_EQ(image.width, 256u);

  // The extra byte lies after the main chunk, whose lengths stay as they were, so only the file's
  // size differs from the accepted one.
  WriteBytes(Path("larger.3ds"), AsText(largest) + "!");
  const RunResult refused = Thumb({"-s", "64", Path("larger.3ds"), Path("larger.png")});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("too large for a thumbnail (3DS files up to 64 MiB)"), std::string::npos) << refused.err;
  EXPECT_FALSE(access(Path("larger.png").c_str(), F_OK) == 0);
}

}  // namespace
}  // namespace kalvor
