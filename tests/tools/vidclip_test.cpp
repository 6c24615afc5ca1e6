// The clip tool's output read by a decoder of its own, Debian's ffmpeg: frame count, size, and
// the colours of the bars, the moving square and the counter blocks within the codec's
// tolerance. Also the resource tool's "file" key that embeds a clip in a vid record.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "clipframes.h"
#include "q7write.h"
#include "support/testroot.h"

namespace {

const std::string kClipTool = QUENDLE_TEST_BINARY_DIR "/tools/vidclip/vidclip";

std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

bool HaveFfmpeg() { return system("ffmpeg -version > /dev/null 2>&1") == 0; }

// What ffmpeg shows for a colour the capture encoded (its full-range Y read as video range):
// the same expansion as the game's colour tables.
int Expected(int channel, const clip::Colour& c) {
  double y = 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
  double u = -0.169 * c.r - 0.332 * c.g + 0.5 * c.b;
  double v = 0.5 * c.r - 0.419 * c.g - 0.0813 * c.b;
  double l = 1.164 * (y - 16);
  double out = channel == 0 ? l + 1.596 * v : channel == 1 ? l - 0.392 * u - 0.813 * v : l + 2.017 * u;
  return std::clamp(int(out), 0, 255);
}

struct Clip {
  int width = 0, height = 0, frames = 0;
  std::vector<uint8_t> rgb;  // every frame, rgb24
  const uint8_t* Pixel(int frame, int x, int y) const {
    return &rgb[((size_t(frame) * size_t(height) + size_t(y)) * size_t(width) + size_t(x)) * 3];
  }
};

Clip Decode(const std::string& path) {
  Clip c;
  std::string probe = RunCommand("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                          "stream=width,height,nb_read_frames -of csv=p=0 '" + path + "'");
  sscanf(probe.c_str(), "%d,%d,%d", &c.width, &c.height, &c.frames);
  std::string raw = RunCommand("ffmpeg -v error -i '" + path + "' -f rawvideo -pix_fmt rgb24 -");
  c.rgb.assign(raw.begin(), raw.end());
  return c;
}

// The centre of a rectangle in the decoded frame against the drawn colour.
void ExpectRect(const Clip& c, int frame, const clip::Rect& r, const clip::Colour& colour, int yOffset = 0) {
  const uint8_t* p = c.Pixel(frame, (r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2 + yOffset);
  for (int ch = 0; ch < 3; ch++)
    EXPECT_NEAR(p[ch], Expected(ch, colour), 14) << "frame " << frame << " channel " << ch;
}

class ClipTool : public testing::Test {
 protected:
  void SetUp() override {
    if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  }
  // The tool's clip of that kind and size, decoded; its path in *path. Empty when the tool failed.
  Clip Made(const std::string& kind, int width, int height, int frames, std::string* path) {
    *path = dir_.path() + "/" + kind + ".ogv";
    std::string size = " " + std::to_string(width) + " " + std::to_string(height) + " " + std::to_string(frames);
    if (system((kClipTool + " " + kind + " " + *path + size).c_str()) != 0) return Clip{};
    return Decode(*path);
  }
  qtest::TempDir dir_;
};

TEST_F(ClipTool, FfmpegReadsThePlainClip) {
  std::string path;
  Clip c = Made("plain", 128, 96, 40, &path);
  EXPECT_EQ(c.width, 128);
  EXPECT_EQ(c.height, 96);
  ASSERT_EQ(c.frames, 40);
  ASSERT_EQ(c.rgb.size(), size_t(128) * 96 * 3 * 40);
  for (int f : {0, 13, 39}) {
    for (int b = 0; b < clip::BARS; b++) ExpectRect(c, f, clip::BarRect(128, 96, b), clip::kBars[b]);
    ExpectRect(c, f, clip::SquareRect(128, 96, f), clip::kSquare);
    for (int k = 0; k < clip::BLOCKS; k++)
      ExpectRect(c, f, clip::BlockRect(128, 96, k), (f >> (clip::BLOCKS - 1 - k)) & 1 ? clip::kLit : clip::kUnlit);
  }
}

TEST_F(ClipTool, FfmpegReadsTheAlphaClipAsTwoStackedHalves) {
  std::string path;
  Clip c = Made("alpha", 128, 96, 12, &path);
  EXPECT_EQ(c.width, 128);
  EXPECT_EQ(c.height, 192);
  ASSERT_EQ(c.frames, 12);
  const clip::Colour opaque = {255, 255, 255, 255}, clear = {0, 0, 0, 255};
  for (int f : {0, 11}) {
    clip::Rect bar = clip::BarRect(128, 96, 2);
    clip::Rect upper = {bar.x0, 0, bar.x1, 96 / 4}, lower = {bar.x0, 96 / 4, bar.x1, 96 / 2};
    ExpectRect(c, f, upper, clip::kBars[2]);
    ExpectRect(c, f, upper, opaque, 96);  // its alpha, below
    ExpectRect(c, f, lower, clear, 96);   // the bars' lower half is clear
    ExpectRect(c, f, clip::SquareRect(128, 96, f), opaque, 96);
  }
}

// The title clip decoded against the tool's own drawing: dark at its start, then the gold title
// centred over its row of blocks, every block landed by the end. A face that cannot be read
// writes nothing.
TEST_F(ClipTool, TheTitleClipShowsTheGamesNameOverItsBlocks) {
  std::string path;
  Clip c = Made("title", 256, 128, 60, &path);
  EXPECT_EQ(c.width, 256);
  EXPECT_EQ(c.height, 128);
  // The held card's frames repeat the one before: the codec writes them as empty packets, which
  // the decoder shows as no frames of their own, but the clip lasts all 60.
  std::string length = RunCommand("ffprobe -v error -select_streams v:0 -show_entries stream=duration_ts "
                                  "-of csv=p=0 '" + path + "'");
  EXPECT_EQ(atoi(length.c_str()), 60);
  ASSERT_GE(c.frames, 2);
  ASSERT_EQ(c.rgb.size(), size_t(256) * 128 * 3 * size_t(c.frames));
  const int last = c.frames - 1;
  clip::TitleLayout layout;
  std::string error;
  ASSERT_TRUE(clip::LayOutTitle(clip::kTitleFace, 256, 128, &layout, &error)) << error;
  const clip::Rect& t = layout.letters;
  EXPECT_NEAR((t.x0 + t.x1) / 2.0, 128, 4);
  EXPECT_GT(t.x1 - t.x0, 256 / 2);
  for (int f : {0, last}) {
    std::vector<uint8_t> drawn = clip::TitleFrame(layout, f == last ? 59 : f, 60);
    double diff = 0;
    for (int y = 0; y < 128; y++)
      for (int x = 0; x < 256; x++)
        for (int ch = 0; ch < 3; ch++) {
          const uint8_t* d = &drawn[(size_t(y) * 256 + size_t(x)) * 4];
          diff += std::abs(c.Pixel(f, x, y)[ch] - Expected(ch, {d[0], d[1], d[2], 255}));
        }
    EXPECT_LT(diff / (256.0 * 128 * 3), 8) << "frame " << f;
  }
  // The first frame holds only the ground; the last the letters and every block.
  int gold = 0;
  for (int y = t.y0; y < t.y1; y++)
    for (int x = t.x0; x < t.x1; x++) {
      const uint8_t* p = c.Pixel(last, x, y);
      gold += p[0] > 200 && p[1] > 120 && p[2] < 120;
      EXPECT_LT(c.Pixel(0, x, y)[0], 40);
    }
  EXPECT_GT(gold, (t.x1 - t.x0) * (t.y1 - t.y0) / 5);
  for (int k = 0; k < clip::TITLE_BLOCKS; k++) ExpectRect(c, last, clip::TitleBlockRect(layout, k), clip::kTitleBlocks[k]);
  std::string none = dir_.path() + "/none.ogv";
  EXPECT_NE(system((kClipTool + " title " + none + " 256 128 10 " + dir_.path() + "/noface.ttf 2>/dev/null").c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(none));
}

std::string FileBytes(const std::string& path) {
  std::string out;
  if (FILE* f = fopen(path.c_str(), "rb")) {
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    fclose(f);
  }
  return out;
}

// A clip made again, a second later, is the same file: the data tree's file tables made from the
// first stay valid for a tree that a partial build remade.
TEST(ClipToolBytes, SameClipWrittenAgainIsTheSameFile) {
  qtest::TempDir dir;
  for (const char* args : {"alpha %s 64 64 6", "title %s 128 64 6"}) {
    SCOPED_TRACE(args);
    std::string path = dir.path() + "/clip.ogv";
    char cmd[512];
    snprintf(cmd, sizeof cmd, args, path.c_str());
    std::string command = kClipTool + " " + cmd;
    ASSERT_EQ(system(command.c_str()), 0);
    std::string first = FileBytes(path);
    ASSERT_FALSE(first.empty());
    // The wall clock moves on to its next second (what a seed from the time would show).
    time_t start = time(nullptr);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (time(nullptr) == start && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(system(command.c_str()), 0);
    EXPECT_TRUE(FileBytes(path) == first);
  }
}

TEST(Q7ToolFile, EmbedsANamedFileAndRefusesPaths) {
  qtest::TempDir dir;
  FILE* f = fopen((dir.path() + "/c.ogv").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fputs("OggS-data", f);
  fclose(f);
  q7::SetFilesFolder(dir.path());
  q7::File file;
  std::string error;
  ASSERT_TRUE(q7::Parse("chunk wave\nvid c\n  file c.ogv\n", &file, &error)) << error;
  ASSERT_EQ(file.chunks[0].records.size(), 1u);
  const std::vector<uint8_t>& p = file.chunks[0].records[0].payload.bytes;
  ASSERT_EQ(p.size(), 16u + 9u);
  EXPECT_EQ(p[0], 9);
  EXPECT_EQ(std::string(p.begin() + 16, p.end()), "OggS-data");
  for (const char* bad : {"file ../c.ogv", "file /etc/passwd", "file none.ogv", "file"})
    EXPECT_FALSE(q7::Parse(std::string("chunk wave\nvid c\n  ") + bad + "\n", &file, &error)) << bad;
}

}  // namespace
