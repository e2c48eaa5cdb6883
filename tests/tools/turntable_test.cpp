// kalvor_render --turntable and --frames-out: the animated WebP decoded with libwebp's own demuxer and
// decoder, its frames against --raw at the same frame numbers, its delays, and its command line.
#include <gtest/gtest.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/fixture_paths.h"
#include "tools/render_tool_fixture.h"

namespace kalvor {
namespace {

// Each test runs the tool on a generated model and judges it by exit code, standard error and the
// files it leaves. DecodeTurn reads the same bytes twice, first the container for size, loops,
// delays and formats, then the composed pixels, so index i means the same frame in all three
// vectors of a DecodedTurn. A turn covers 256 program frames shared evenly among the N shown, so
// shown frame i is compared with a separate run asked for frame i * (256 / N) + 1. The command
// line tests tell exit code 2, a usage error, from 1, a failed write.
struct DecodedTurn {
  // In WebP a loop count of 0 means endless, so loops starts at -1 to keep "not read" apart from
  // it.
  int width = 0, height = 0, loops = -1;
  std::vector<int> delays;                 // milliseconds, frame by frame
  std::vector<int> formats;                // 1 lossy, 2 lossless (WebPBitstreamFeatures::format)
  std::vector<std::vector<uint8_t>> bgra;  // each whole frame as shown, blue, green, red, alpha bytes
};

// Decodes the file with the demuxer (delays, formats) and the animation decoder (the frames as shown).
bool DecodeTurn(const std::string& bytes, DecodedTurn& turn) {
  // WebPData only borrows the pointer, so bytes must outlive both the demuxer and the decoder
  // below.
  const WebPData data{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
  WebPDemuxer* demux = WebPDemux(&data);
  if (demux == nullptr) return false;
  turn.width = static_cast<int>(WebPDemuxGetI(demux, WEBP_FF_CANVAS_WIDTH));
  turn.height = static_cast<int>(WebPDemuxGetI(demux, WEBP_FF_CANVAS_HEIGHT));
  turn.loops = static_cast<int>(WebPDemuxGetI(demux, WEBP_FF_LOOP_COUNT));
  WebPIterator it;
  // Demuxer frame numbers start at 1; asking for 0 would give the last frame.
  if (WebPDemuxGetFrame(demux, 1, &it)) {
    do {
      turn.delays.push_back(it.duration);
      WebPBitstreamFeatures features;
      // A frame whose header cannot be parsed is stored as -1 instead of being skipped, which
      // keeps formats in step with delays and fails the tests' checks for 1 or 2.
      turn.formats.push_back(WebPGetFeatures(it.fragment.bytes, it.fragment.size, &features) == VP8_STATUS_OK
                                 ? features.format
                                 : -1);
    } while (WebPDemuxNextFrame(&it));
    // The iterator has to be released before the demuxer it came from is deleted.
    WebPDemuxReleaseIterator(&it);
  }
  WebPDemuxDelete(demux);
  WebPAnimDecoderOptions options;
  WebPAnimDecoderOptionsInit(&options);
  // The decoder's default order is RGBA; BGRA lets SameColours compare with the raw frame byte for
  // byte.
  options.color_mode = MODE_BGRA;
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  if (decoder == nullptr) return false;
  // Four bytes a pixel on the whole canvas: 64x48 gives 12288 bytes.
  const size_t frameBytes = static_cast<size_t>(turn.width) * static_cast<size_t>(turn.height) * 4;
  while (WebPAnimDecoderHasMoreFrames(decoder)) {
    uint8_t* pixels = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(decoder, &pixels, &timestamp)) break;
    // The decoder owns the pixel buffer and reuses it for the next frame, so each frame is copied
    // out here.
    turn.bgra.emplace_back(pixels, pixels + frameBytes);
  }
  WebPAnimDecoderDelete(decoder);
  // A decoding error leaves the loop early with fewer pictures than delays, and this comparison
  // turns that into false. Both vectors are appended to and never cleared, so the caller passes a
  // fresh DecodedTurn.
  return turn.bgra.size() == turn.delays.size();
}

// Blue, green and red of every pixel alike (the raw frame's fourth byte is not a colour).
bool SameColours(const std::vector<uint8_t>& bgra, const std::string& raw) {
  // Equal sizes are settled first, since the loop indexes raw by the positions of bgra.
  if (bgra.size() != raw.size()) return false;
  for (size_t i = 0; i < bgra.size(); i += 4) {
    // The casts matter where char is signed: a raw byte of 0xFF would read as -1 and never equal
    // 255.
    if (bgra[i] != static_cast<uint8_t>(raw[i]) || bgra[i + 1] != static_cast<uint8_t>(raw[i + 1]) ||
        bgra[i + 2] != static_cast<uint8_t>(raw[i + 2])) {
      return false;
    }
  }
  return true;
}

TEST_F(RenderToolTest, LosslessTurntableFramesEqualRawAtTheirFrameNumbers) {
  const std::string model = testing::GeneratedModel("many_objects.3ds");
  const struct {
    std::vector<std::string> view;  // --mode, --keys, --size, --threads as the turntable and --raw take them
    uint32_t frames;
  } cases[] = {
      {{"--mode", "6", "--size", "64x48", "--threads", "3"}, 8},
      // The trail fades each frame into the next: the frames between those shown must be drawn as well.
      {{"--keys", "F1 Space Space", "--size", "40x30"}, 4},
      {{"--mode", "10", "--size", "48x48", "--threads", "1"}, 2},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const std::string& a : c.view) joined += a + " ";
    SCOPED_TRACE(joined);
    // Lossless is what makes an exact comparison with the raw frames possible.
    std::vector<std::string> args = {"--model", model, "--turntable", Path("turn.webp"), "--lossless",
                                     "--turntable-frames", std::to_string(c.frames)};
    args.insert(args.end(), c.view.begin(), c.view.end());
    const RunResult r = Run(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    DecodedTurn turn;
    ASSERT_TRUE(DecodeTurn(ReadText(Path("turn.webp")), turn));
    ASSERT_EQ(turn.bgra.size(), c.frames);
    // 0 means the animation repeats without end.
    EXPECT_EQ(turn.loops, 0);
    for (uint32_t i = 0; i < c.frames; ++i) {
      SCOPED_TRACE(i);
      // Program frames count from 1 and shown frames from 0. With 8 frames the step is 256 / 8 =
      // 32, so i = 1 is compared with frame 33 and i = 7 with frame 225.
      std::vector<std::string> rawArgs = {"--model", model, "--raw", Path("frame.raw"), "--frames",
                                          std::to_string(i * (256 / c.frames) + 1)};
      rawArgs.insert(rawArgs.end(), c.view.begin(), c.view.end());
      ASSERT_EQ(Run(rawArgs).exitCode, 0);
      EXPECT_TRUE(SameColours(turn.bgra[i], ReadText(Path("frame.raw"))));
      EXPECT_EQ(turn.formats[i], 2);
    }
  }
}

// Each delay is the difference of two rounded end times, so rounding errors do not pile up. At
// 15.625 ms a frame the ends 15.625, 31.25, 46.875 and 62.5 round to 16, 31, 47 and 63, giving 16,
// 15, 16, 16. Rounding every delay by itself would give 64 * 16 = 1024 ms instead of 1000.
TEST_F(RenderToolTest, TurntableDelaysAddUpToTheTurnRoundedCumulatively) {
  const std::string model = testing::GeneratedModel("many_objects.3ds");
  const struct {
    const char* frames;
    const char* seconds;  // nullptr: the default, 8
    std::vector<int> firstDelays;
    int total;
  } cases[] = {
      {"64", nullptr, {125, 125, 125}, 8000},
      {"64", "1", {16, 15, 16, 16, 15, 16, 15, 16}, 1000},  // 15.625 ms a frame
      {"256", "3", {12, 11, 12, 12, 12, 11, 12, 12}, 3000},  // 11.72 ms a frame
      // One frame: libwebp writes a still picture, which has no delay.
      {"1", "1", {0}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.frames) + " frames");
    std::vector<std::string> args = {"--model", model, "--turntable", Path("t.webp"), "--size", "16x16",
                                     "--turntable-frames", c.frames};
    if (c.seconds != nullptr) args.insert(args.end(), {"--turntable-seconds", c.seconds});
    const RunResult r = Run(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    DecodedTurn turn;
    ASSERT_TRUE(DecodeTurn(ReadText(Path("t.webp")), turn));
    // This must stop the test on a mismatch, because the next check reads firstDelays.size()
    // elements from the front of delays.
    ASSERT_EQ(turn.delays.size(), std::stoul(c.frames));
    EXPECT_EQ(std::vector<int>(turn.delays.begin(), turn.delays.begin() + c.firstDelays.size()), c.firstDelays);
    int total = 0;
    for (int delay : turn.delays) total += delay;
    EXPECT_EQ(total, c.total);
    // The still picture is left out, as its only delay is 0.
    if (c.total != 0) EXPECT_GE(*std::min_element(turn.delays.begin(), turn.delays.end()), 10);
    EXPECT_EQ(turn.width, 16);
    EXPECT_EQ(std::count(turn.formats.begin(), turn.formats.end(), 1), turn.formats.size()) << "lossy by default";
  }
}

TEST_F(RenderToolTest, QualitySetsTheLossyEncoding) {
  const std::string model = testing::GeneratedModel("many_objects.3ds");
  std::vector<size_t> sizes;
  for (const char* quality : {"5", "95"}) {
    const RunResult r = Run({"--model", model, "--turntable", Path("q.webp"), "--turntable-frames", "4",
                             "--size", "160x90", "--mode", "6", "--quality", quality});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Both runs write the same name, so the size is taken before the next run replaces the file.
    sizes.push_back(ReadText(Path("q.webp")).size());
  }
  // The wide gap, less than half the size, shows that the quality value reaches the encoder.
  EXPECT_LT(sizes[0] * 2, sizes[1]);
}

TEST_F(RenderToolTest, FramesOutWritesTheTurnsFramesAsNumberedPngs) {
  const std::string model = testing::GeneratedModel("many_objects.3ds");
  const RunResult r = Run({"--model", model, "--frames-out", Path("f-%03d.png"), "--turntable-frames", "4",
                           "--alpha", "--mode", "6", "--size", "32x24"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The folder is listed before one.png is made below, which would otherwise appear among the
  // names, and sorted so that the listing order does not matter.
  std::vector<std::string> names = Entries();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"f-000.png", "f-001.png", "f-002.png", "f-003.png"}));
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // Four frames make a step of 64, so files 000 to 003 hold program frames 1, 65, 129 and 193.
    ASSERT_EQ(Run({"--model", model, "--out", Path("one.png"), "--alpha", "--mode", "6", "--size", "32x24",
                   "--frames", std::to_string(i * 64 + 1)})
                  .exitCode,
              0);
    char name[16];
    std::snprintf(name, sizeof name, "f-%03d.png", i);
    EXPECT_TRUE(SameFile(Path(name), Path("one.png")));
  }
}

TEST_F(RenderToolTest, TurntableUsageErrorsWriteNothing) {
  const std::string model = testing::GeneratedModel("many_objects.3ds");
  const std::string webp = Path("t.webp");
  const struct {
    std::vector<std::string> args;
    // A part of the message that must appear, so that a case refused for some other reason does
    // not pass.
    const char* mentions;
  } cases[] = {
      {{"--turntable-frames", "3", "--turntable", webp}, "divisor of 256"},
      {{"--turntable-frames", "0", "--turntable", webp}, "--turntable-frames"},
      {{"--turntable-frames", "512", "--turntable", webp}, "--turntable-frames"},
      {{"--turntable-seconds", "1", "--turntable", webp}, "less than 10 ms"},
      {{"--turntable-seconds", "0", "--turntable", webp}, "--turntable-seconds"},
      {{"--quality", "101", "--turntable", webp}, "--quality"},
      {{"--quality", "50", "--lossless", "--turntable", webp}, "--lossless"},
      {{"--turntable", Path("t.gif")}, ".webp"},
      {{"--turntable", "-"}, ".webp"},
      {{"--turntable", webp, "--out", Path("f.png")}, "--out goes without it"},
      {{"--turntable", webp, "--frames", "3"}, "--frames goes without it"},
      {{"--turntable", webp, "--bench"}, "--bench"},
      {{"--frames-out", Path("f.png")}, "%d"},
      {{"--frames-out", Path("f%d-%d.png")}, "%d"},
      {{"--frames-out", Path("f%s.png")}, "%d"},
      {{"--frames-out", Path("f%d.jpg")}, ".png"},
      {{"--frames-out", Path("f%d.png"), "--quality", "50"}, "--turntable OUT.webp"},
      {{"--turntable-frames", "4", "--raw", Path("f.raw")}, "--turntable OUT.webp"},
      {{"--lossless", "--out", Path("f.png")}, "--turntable OUT.webp"},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    std::vector<std::string> args = {"--model", model};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = Run(args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    // Exactly one newline: the error is a single line, with no usage text after it.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // All cases share one folder, so it must still be empty after each; a file left by one case
    // would fail the later ones too.
    EXPECT_EQ(Entries(), std::vector<std::string>{});
  }
}

TEST_F(RenderToolTest, TurntableProgressOnlyOnATerminal) {
  const std::vector<std::string> args = {"--model", testing::GeneratedModel("many_objects.3ds"), "--turntable",
                                         Path("t.webp"), "--turntable-frames", "4", "--size", "16x16"};
  const RunResult quiet = Run(args);
  ASSERT_EQ(quiet.exitCode, 0);
  // Away from a terminal a successful run leaves standard error empty.
  EXPECT_EQ(quiet.err, "");
  const RunResult shown = RunProgram(KALVOR_RENDER, args, true);
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_NE(shown.err.find("kalvor_render: turntable frame 1 of 4"), std::string::npos) << shown.err;
  EXPECT_NE(shown.err.find("frame 4 of 4, 0 s left"), std::string::npos) << shown.err;
  EXPECT_EQ(shown.err.find('\n'), std::string::npos) << "one line, overwritten";
}

TEST_F(RenderToolTest, AFailedTurntableWriteLeavesTheOldFileAndNoTemporary) {
  const std::string model = testing::GeneratedModel("many_objects.3ds");
  // The parent folders do not exist, so the output cannot be created there.
  const RunResult missing = Run({"--model", model, "--turntable", Path("no/such/t.webp")});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("cannot write"), std::string::npos) << missing.err;
  EXPECT_EQ(std::count(missing.err.begin(), missing.err.end(), '\n'), 1) << missing.err;
  // A folder in the way of the name: the rename fails and the folder and its contents stay.
  ASSERT_EQ(mkdir(Path("t.webp").c_str(), 0755), 0);
  // The file inside shows that the folder in the way was neither emptied nor replaced.
  WriteBytes(Path("t.webp/kept"), "kept");
  const RunResult blocked = Run({"--model", model, "--turntable", Path("t.webp"), "--turntable-frames", "2"});
  EXPECT_EQ(blocked.exitCode, 1);
  EXPECT_EQ(ReadText(Path("t.webp/kept")), "kept");
  // A temporary left beside the target by either run would show up as a second entry.
  EXPECT_EQ(Entries(), std::vector<std::string>{"t.webp"});
}

}  // namespace
}  // namespace kalvor
