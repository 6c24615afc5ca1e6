// Video playback: clips made by the capture encoder (or straight by libtheora) decoded by
// VideoOpenMemory under a test clock, per mode; the colour tables; the due frame, pause and
// ignore-clock; the callback's end (loop, end command, kill, the kept last frame); "vidready";
// the slot table; broken and truncated clips; the capture's clamps and failures.
#include <algorithm>
#include <cstring>
#include <deque>

#include "cmdlang/cmdlang.h"
#include "cmdlang/res.h"
#include "cmdlang/resp.h"
#include "core/mem.h"
#include "core/proc.h"
#include "media/video_fixture.h"
#include "objects/obj.h"
#include "objects/payload.h"

namespace {

using vidtest::Mean;
using vidtest::Near;
using vidtest::Rgba;

// What the decoder shows for an RGBA colour the capture encoded: its YUV through the tables.
Rgba Shown(int r, int g, int b, int a = -1) {
  // The same factors and truncation as the fixture's Y, U and V, so that only the codec's error is
  // left in a comparison. The tables must be built first, which vidtest::Open does. Alpha -1 makes
  // Near skip that channel.
  auto cl = [](double x) { return std::clamp(int(x), 0, 255); };
  int y = cl(0.299 * r + 0.587 * g + 0.114 * b);
  int u = cl(-0.169 * r - 0.332 * g + 0.5 * b + 128);
  int v = cl(0.5 * r - 0.419 * g - 0.0813 * b + 128);
  uint8_t rgb[3];
  VideoYuvToRgb(y, u, v, rgb);
  return {rgb[0], rgb[1], rgb[2], a};
}

constexpr int kTol = 8;  // the codec's error on flat colour at quality 63

// Runs decoders without GL, on the test clock and with frame flags the test sets. It keeps both
// the open decoders and the clip bytes they read.
class Video : public testing::Test {
 protected:
  void SetUp() override {
    VideoSetClock(vidtest::TestClock);
    VideoSetGl(false);
    VideoSlotClear();
    vidtest::gNowMs = 1000;
    respSetHooks(nullptr);
    gFrameFlags = 0;
    const RespHooks h = {.getFrameFlags = [] { return gFrameFlags; }};
    respSetHooks(&h);
  }
  void TearDown() override {
    // Decoders are freed here, before the members are destroyed, so none outlives its bytes in
    // data_.
    for (VideoDecoder* v : open_) VideoFree(v);
    VideoSetClock(nullptr);
    VideoSetGl(true);
    respSetHooks(nullptr);
  }
  std::string Path(const char* name) const { return root_.path() + "/" + name; }
  VideoDecoder* Keep(VideoDecoder* v) {
    if (v) open_.push_back(v);
    return v;
  }
  VideoDecoder* OpenClip(const std::vector<uint8_t>& data, uint32_t texture = 0) {
    // The decoder is opened on the stored copy, not on the argument. When data_ grows, the inner
    // vectors are moved and keep their buffers, so the bytes of decoders opened earlier stay where
    // they are.
    data_.push_back(data);
    return Keep(vidtest::Open(data_.back(), texture));
  }
  // Decodes frames by moving the clock one frame at a time; the frames decoded.
  int Play(VideoDecoder* v, int frames) {
    // One frame lasts 33.3 ms at 30 a second, so a step of 34 makes the next one due. The four
    // tries per frame bound the loop when nothing comes, and the end of the clip stops it early
    // with a smaller count.
    int n = 0;
    for (int i = 0; i < frames * 4 && n < frames; i++) {
      vidtest::gNowMs += 34;
      int r = VideoDecodeNext(v);
      if (r == VIDEO_END) break;
      if (r == VIDEO_NEW_FRAME) VideoUploadFrame(v), n++;
    }
    return n;
  }
  std::string Log() const { return root_.read("ordwynuser/log/syslog_tz5.txt"); }

  // Static, because the hook is a lambda without captures and can't reach a member of the test
  // object.
  static inline uint32_t gFrameFlags;
  qtest::TempRoot root_;
  std::vector<VideoDecoder*> open_;
  std::vector<std::vector<uint8_t>> data_;
};

TEST_F(Video, ColourTablesUseArithmeticShifts) {
  // An arithmetic shift rounds down: -26496 / 256 is -103.5 and becomes -104, where a division
  // would give -103. Green subtracts its table entries, so that case shows +104, and -49.5
  // likewise becomes 50.
  VideoBuildTables();
  struct Case {
    int y, u, v;
    int r, g, b;
  } cases[] = {
      {16, 128, 128, 0, 0, 0},       // black
      {255, 128, 128, 255, 255, 255},  // luma 278 clamps
      {16, 128, 0, 0, 104, 0},       // GV[0] = -26496 >> 8 = -104 (not -103)
      {16, 0, 128, 0, 50, 0},        // GU[0] = -12672 >> 8 = -50
      {81, 90, 240, 254, 0, 0},      // red: G and B clamp below 0
      {0, 255, 255, 184, 0, 237},    // luma -19 and the tables' far ends
  };
  for (const Case& c : cases) {
    uint8_t rgb[3];
    VideoYuvToRgb(c.y, c.u, c.v, rgb);
    EXPECT_EQ(rgb[0], c.r) << c.y << " " << c.u << " " << c.v;
    EXPECT_EQ(rgb[1], c.g) << c.y << " " << c.u << " " << c.v;
    EXPECT_EQ(rgb[2], c.b) << c.y << " " << c.u << " " << c.v;
  }
}

TEST_F(Video, PlainClipRoundTripsFrameByFrame) {
  const std::vector<Rgba> colours = {{200, 40, 40, 255}, {40, 200, 40, 255}, {40, 40, 200, 255}};
  VideoDecoder* v = OpenClip(vidtest::CaptureClip(Path("p.ogv"), 64, 48, 3, false, vidtest::Solid(colours)));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(VideoGetMode(v), VIDEO_MODE_PLAIN);
  EXPECT_TRUE(VideoGetPlanes(v));  // plain clips go to the shader as planes
  // With planes on, the picture is left to the shader; off, the decoder makes the RGB picture that
  // Mean reads.
  VideoSetPlanes(v, false);
  int w, h, bpp;
  VideoGetPicture(v, &w, &h, &bpp);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 48);
  EXPECT_EQ(bpp, 3);
  for (int f = 0; f < 3; f++) {
    ASSERT_EQ(Play(v, 1), 1) << f;
    EXPECT_EQ(VideoGetLastFrame(v), f);
    const Rgba& c = colours[size_t(f)];
    EXPECT_TRUE(Near(Mean(v, 0, 0, w, h), Shown(c.r, c.g, c.b), kTol)) << f;
  }
  // One second is far past the three frames, so the next call finds the end of the stream.
  vidtest::gNowMs += 1000;
  EXPECT_EQ(VideoDecodeNext(v), VIDEO_END);
}

TEST_F(Video, AlphaStackedStreamShowsItsUpperHalfWithAlphaFromTheLower) {
  // The same yellow with alpha 0 and then 255: the colour must survive where the picture is fully
  // transparent.
  const std::vector<Rgba> colours = {{220, 200, 40, 0}, {220, 200, 40, 255}};
  VideoDecoder* v = OpenClip(vidtest::CaptureClip(Path("a.ogv"), 256, 256, 2, true, vidtest::Stacked(colours)));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(VideoGetMode(v), VIDEO_MODE_ALPHA_STACKED);
  int pw, ph;
  VideoGetPlane(v, 0, &pw, &ph);
  EXPECT_EQ(pw, 256);
  EXPECT_EQ(ph, 512);  // the planes keep both halves for the shader
  VideoSetPlanes(v, false);
  int w, h, bpp;
  VideoGetPicture(v, &w, &h, &bpp);
  EXPECT_EQ(w, 256);
  EXPECT_EQ(h, 256);
  EXPECT_EQ(bpp, 4);
  ASSERT_EQ(Play(v, 1), 1);
  EXPECT_TRUE(Near(Mean(v, 0, 0, 256, 256), Shown(220, 200, 40, 0), kTol));
  ASSERT_EQ(Play(v, 1), 1);
  EXPECT_TRUE(Near(Mean(v, 0, 0, 256, 256), Shown(220, 200, 40, 255), kTol));
}

TEST_F(Video, AlphaFromColourIsTheMeanOfTheChannels) {
  vidtest::RawSpec s;
  s.comments = {"alpha_color=yes"};
  VideoDecoder* v = OpenClip(vidtest::RawClip(s, vidtest::Solid({{180, 90, 30, 255}})));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(VideoGetMode(v), VIDEO_MODE_ALPHA_COLOUR);
  EXPECT_FALSE(VideoGetPlanes(v));
  ASSERT_EQ(Play(v, 1), 1);
  Rgba m = Mean(v, 0, 0, 32, 32);
  EXPECT_TRUE(Near(m, Shown(180, 90, 30), kTol));
  // Compared with the decoded channels rather than the source colour, so the codec's error drops
  // out. The margin of 2 covers the separate truncation of each mean.
  EXPECT_NEAR(m.a, (m.r + m.g + m.b) / 3, 2);
}

// Odd sizes at odd offsets: every mode fills its last row and column from inside the planes
// (AddressSanitizer watches the reads).
TEST_F(Video, OddSizesAndOffsetsCoverTheLastRowAndColumn) {
  struct Case {
    const char* comment;
    int w, h, x, y;
  } cases[] = {
      {"alpha_stacked=no", 33, 17, 1, 1},
      {"alpha_color=yes", 31, 19, 3, 5},
      {"alpha_stacked=yes", 17, 34, 1, 3},
  };
  for (const Case& c : cases) {
    vidtest::RawSpec s;
    s.width = c.w, s.height = c.h, s.picX = c.x, s.picY = c.y;
    s.comments = {c.comment};
    VideoDecoder* v = OpenClip(vidtest::RawClip(s, vidtest::Stacked({{240, 240, 240, 240}})));
    ASSERT_NE(v, nullptr) << c.comment;
    // The rewind lets both paths decode the same first frame. Planes off comes last, because the
    // checks below read the processor's picture.
    for (bool planes : {true, false}) {
      VideoSetPlanes(v, planes);
      VideoRewind(v);
      ASSERT_EQ(Play(v, 1), 1) << c.comment;
    }
    int w, h, bpp;
    VideoGetPicture(v, &w, &h, &bpp);
    EXPECT_EQ(w, c.w);
    // The last column and row carry the picture, not the zeroed buffer.
    EXPECT_GT(Mean(v, w - 1, 0, w, h).r, 200) << c.comment;
    EXPECT_GT(Mean(v, 0, h - 1, w, h).g, 200) << c.comment;
    int pw, ph;
    const uint8_t* y = VideoGetPlane(v, 0, &pw, &ph);
    EXPECT_EQ(pw, c.w);
    EXPECT_EQ(ph, c.h);
    // The last byte of the luma plane. In the stacked case it lies in the alpha half, which is
    // bright too because the painted alpha is 240.
    EXPECT_GT(y[size_t(pw) * size_t(ph) - 1], 200) << c.comment;
  }
}

// Start is at 1000 ms. Frame 0 comes at 1 ms, frame 1 at 41 ms, past its due time of 33.3 ms.
// While paused, a whole second brings no frame; once the flag is cleared the next call decodes
// again.
TEST_F(Video, OneFrameIsDecodedWhenTheClockSaysSo) {
  VideoDecoder* v = OpenClip(vidtest::CaptureClip(Path("c.ogv"), 32, 32, 4, false, vidtest::Solid({{9, 9, 9, 255}})));
  ASSERT_NE(v, nullptr);
  VideoRewind(v);  // start := now
  EXPECT_EQ(VideoDecodeNext(v), VIDEO_NOT_DUE);  // nothing has elapsed
  vidtest::gNowMs += 1;
  EXPECT_EQ(VideoDecodeNext(v), VIDEO_NEW_FRAME);
  EXPECT_EQ(VideoGetLastFrame(v), 0);
  EXPECT_EQ(VideoDecodeNext(v), VIDEO_NOT_DUE);  // frame 0 lasts until 1/30 s
  vidtest::gNowMs += 40;
  EXPECT_EQ(VideoDecodeNext(v), VIDEO_NEW_FRAME);  // one frame a call, however late
  EXPECT_EQ(VideoGetLastFrame(v), 1);
  gFrameFlags = RESP_FRAME_PAUSE;
  vidtest::gNowMs += 1000;
  EXPECT_EQ(VideoDecodeNext(v), VIDEO_NOT_DUE);
  gFrameFlags = 0;
  EXPECT_EQ(VideoDecodeNext(v), VIDEO_NEW_FRAME);
}

TEST_F(Video, IgnoreClockDecodesAFrameEachCall) {
  VideoDecoder* v = OpenClip(vidtest::CaptureClip(Path("i.ogv"), 32, 32, 3, false, vidtest::Solid({{9, 9, 9, 255}})));
  ASSERT_NE(v, nullptr);
  VideoRewind(v);
  VideoPlay(v, VIDEO_IGNORE_CLOCK);
  // The clock stands still through this loop, so the frames can only come from the ignore-clock
  // flag.
  for (int f = 0; f < 3; f++) {
    ASSERT_EQ(VideoDecodeNext(v), VIDEO_NEW_FRAME);
    EXPECT_EQ(VideoGetLastFrame(v), f);
  }
  EXPECT_EQ(VideoDecodeNext(v), VIDEO_END);
}

// ---- The callback on a video resource --------------------------------------------------------

int gAniRuns;
std::string gAniText;
// Stands in for the handler of command kAni: it counts the runs and keeps the argument text from
// the current position. The arguments must then be skipped, so that the reader moves past them.
int RecordAni(RespCtx* ctx, Res*) {
  gAniRuns++;
  gAniText = ctx->pos;
  respSkipArgs(ctx);
  return 0;
}

// Drives VideoAnimCallback through a record built by hand: the function object points to the
// resource, the resource to the video data, and that to the decoder. Tests move the clock and run
// the callback, then look at the decoder's state and at the end commands run.
class VideoRecord : public Video {
 protected:
  void SetUp() override {
    Video::SetUp();
    ProcInit();
    ObjSetHooks(nullptr);
    ASSERT_EQ(ObjWorldReset(0), 0);
    ASSERT_EQ(ResInit(), 0);
    ASSERT_EQ(ResTreeInit(0), 0);
    gAniRuns = 0;
    gAniText.clear();
    respSetHandler(kAni, RecordAni);
    res_.lnk.sub = RES_VID;
    res_.data = &vid_;
    rec_.h.o.lnk.sub = OBJ_FUNC;
    rec_.h.res = &res_;
  }
  void TearDown() override {
    respSetHandler(kAni, nullptr);
    // The decoder belongs to vid_ and is not in open_, so it is freed here once and not again by
    // Video::TearDown.
    VideoFree(vid_.decoder);
    ResTreeClose();
    ObjClose();
    Video::TearDown();
  }
  // The video resource's decoder, opened on a clip of frames solid colours.
  VideoDecoder* Attach(const std::vector<Rgba>& colours, uint32_t texture = 0) {
    // Opened without Keep, because the callback itself may free this decoder and a second owner
    // would free it twice. READY is the state in which a test's VideoPlay finds it.
    data_.push_back(vidtest::CaptureClip(Path("r.ogv"), 32, 32, int(colours.size()), false, vidtest::Solid(colours)));
    VideoDecoder* v = vidtest::Open(data_.back(), texture);
    if (v) VideoSetPlanes(v, false), VideoSetState(v, VIDEO_STATE_READY);
    vid_.decoder = v;
    return v;
  }
  VideoDecoder* Dec() const { return static_cast<VideoDecoder*>(vid_.decoder); }
  // Frames of the game: the clock moves by one frame step, then the callback runs.
  void Frames(int n) {
    for (int i = 0; i < n; i++) {
      vidtest::gNowMs += 34;
      VideoAnimCallback(&rec_.h.o);
    }
  }
  static constexpr int kAni = 34;
  Res res_{};
  VidData vid_{};
  ObjFunc rec_{};
};

TEST_F(VideoRecord, WithoutLoopItStopsOnItsLastFrame) {
  VideoDecoder* v = Attach({{200, 40, 40, 255}, {40, 40, 200, 255}});
  ASSERT_NE(v, nullptr);
  VideoSetEndText(v, "next%d");
  VideoPlay(v, 0);
  // Two frames need two steps; the rest run past the end, where the end command must fire once and
  // not again on each later callback.
  Frames(12);
  EXPECT_EQ(VideoGetState(v), VIDEO_STATE_STOPPED);
  EXPECT_EQ(gAniRuns, 1);
  EXPECT_NE(gAniText.find("- next%d)"), std::string::npos) << gAniText;  // '%' kept as it is
  EXPECT_TRUE(Near(Mean(v, 0, 0, 32, 32), Shown(40, 40, 200), kTol));  // the last frame stays
  Frames(10);
  EXPECT_EQ(gAniRuns, 1);
}

TEST_F(VideoRecord, WithLoopItRestartsAndRunsTheEndCommandEachTime) {
  VideoDecoder* v = Attach({{200, 40, 40, 255}, {40, 40, 200, 255}});
  ASSERT_NE(v, nullptr);
  VideoSetEndText(v, "again");
  VideoPlay(v, VIDEO_LOOP);
  int ends = 0;
  bool sawFirstAgain = false;
  // 40 steps are 1360 ms against a clip of about 67 ms, which leaves ample room for three rounds.
  // Seeing frame 0 after the first end command proves that the clip was rewound and not just held.
  for (int i = 0; i < 40; i++) {
    Frames(1);
    if (gAniRuns > ends) ends = gAniRuns;
    if (ends && VideoGetLastFrame(v) == 0) sawFirstAgain = true;
  }
  EXPECT_GE(gAniRuns, 3);
  EXPECT_TRUE(sawFirstAgain);
  EXPECT_EQ(VideoGetState(v), VIDEO_STATE_PLAYING);
}

TEST_F(VideoRecord, EndCommandThatIsNoWordIsNotRun) {
  VideoDecoder* v = Attach({{9, 9, 9, 255}});
  ASSERT_NE(v, nullptr);
  // The end text is placed in a command before a closing parenthesis, as "- next%d)" above shows.
  // The parenthesis in this text would close that command early and let a second one follow, so
  // the whole text is refused and logged.
  VideoSetEndText(v, "x) kill(*");
  VideoPlay(v, 0);
  Frames(8);
  EXPECT_EQ(gAniRuns, 0);
  EXPECT_NE(Log().find("video end command refused"), std::string::npos);
}

TEST_F(VideoRecord, KillFreesTheDecoderAndKillsTheObjectShowingIt) {
  ObjDisp* d = nullptr;
  ASSERT_EQ(ObjAllocT(&d, OBJ_DISP, OBJA_ROOT | OBJA_KIDS), 0);
  snprintf(d->h.name, sizeof(d->h.name), "screen");
  // The object is tied to the video only by this texture number, the same 77 the decoder is opened
  // with.
  d->rd.textures[0] = 77;
  VideoDecoder* v = Attach({{9, 9, 9, 255}}, 77);
  ASSERT_NE(v, nullptr);
  // At the end of the clip kill takes precedence over loop: the decoder is freed and not
  // restarted.
  VideoPlay(v, VIDEO_KILL | VIDEO_LOOP);
  Frames(8);
  EXPECT_EQ(vid_.decoder, nullptr);
  EXPECT_TRUE(d->h.o.lnk.flags & OBJF_KILLED);
  Frames(2);  // the record finds no decoder and does nothing
}

TEST_F(VideoRecord, ReadyShowsTheFirstFrameAndStaysStopped) {
  VideoDecoder* v = Attach({{200, 40, 40, 255}, {40, 200, 40, 255}, {40, 40, 200, 255}});
  ASSERT_NE(v, nullptr);
  VideoPlay(v, 0);
  Frames(3);  // somewhere in the clip
  // VideoReady goes back to frame 0 from wherever the clip was. The callback then turns READY into
  // STOPPED without decoding further, so red, the first colour, stays.
  VideoReady(v);
  EXPECT_EQ(VideoGetState(v), VIDEO_STATE_READY);
  EXPECT_EQ(VideoGetLastFrame(v), 0);
  Frames(10);
  EXPECT_EQ(VideoGetState(v), VIDEO_STATE_STOPPED);
  EXPECT_EQ(VideoGetLastFrame(v), 0);
  EXPECT_TRUE(Near(Mean(v, 0, 0, 32, 32), Shown(200, 40, 40), kTol));
}

TEST_F(VideoRecord, StoppedAndFailedVideosDoNothing) {
  VideoDecoder* v = Attach({{9, 9, 9, 255}});
  ASSERT_NE(v, nullptr);
  VideoSetState(v, VIDEO_STATE_STOPPED);
  Frames(5);
  // -2 is the value a decoder reports before its first frame, so the callbacks decoded nothing.
  EXPECT_EQ(VideoGetLastFrame(v), -2);
  VideoFree(vid_.decoder);
  // Null also keeps TearDown from freeing the same decoder a second time.
  vid_.decoder = nullptr;  // a stream that failed to open leaves none
  Frames(5);
}

// ---- Slots, broken clips, events ------------------------------------------------------------

TEST_F(Video, TheThirtyThirdVideoGetsNoSlot) {
  std::vector<uint8_t> clip = vidtest::CaptureClip(Path("s.ogv"), 16, 16, 1, false, vidtest::Solid({{9, 9, 9, 255}}));
  data_.push_back(clip);
  std::vector<VideoDecoder*> vs;
  // All 33 decoders read the same bytes and differ only in texture number. Running out of slots
  // does not fail the open: the last decoder exists but has no planes registered.
  for (uint32_t t = 1; t <= 33; t++) vs.push_back(Keep(vidtest::Open(data_.back(), t)));
  ASSERT_NE(vs.back(), nullptr);
  EXPECT_EQ(VideoSlotCount(), VIDEO_SLOTS);
  EXPECT_EQ(VideoSlotGet(32, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(VideoSlotGet(33, nullptr, nullptr, nullptr), -1);
  uint32_t out[2];
  EXPECT_EQ(VideoPlanesOfTexture(33, out, 2), 0);
  // A texture without a slot still gets a usable set, with two entries of texture 0, so callers
  // need no null check.
  const VideoTexSet* set = VideoGetPlaneTextures(33);
  EXPECT_EQ(set->count, 2);
  EXPECT_EQ(set->textures[0], 0u);
  // Freeing one moves the later ones down; the 33rd never had one and removes nothing.
  VideoFree(vs[0]);
  // vs and open_ hold the decoders in the same order, so the first entry is the one just freed;
  // leaving it in would free it again in TearDown.
  open_.erase(open_.begin());
  EXPECT_EQ(VideoSlotCount(), VIDEO_SLOTS - 1);
  // Texture 32 has moved down one place and must still be found by its number.
  EXPECT_EQ(VideoSlotGet(32, nullptr, nullptr, nullptr), 0);
  VideoFree(vs.back());
  open_.pop_back();
  EXPECT_EQ(VideoSlotCount(), VIDEO_SLOTS - 1);
}

TEST_F(Video, BrokenAndTruncatedClipsLeaveNoDecoderAndTheProcessRunning) {
  std::vector<uint8_t> clip = vidtest::CaptureClip(Path("t.ogv"), 32, 32, 2, false, vidtest::Solid({{9, 9, 9, 255}}));
  ASSERT_GT(clip.size(), 200u);
  std::vector<uint8_t> badHeader = clip;
  // 28 is the Ogg page header with its one segment entry, 7 the packet type and the codec's name,
  // 3 the version; the byte hit is the first of the frame width. The page checksum no longer fits
  // either, so the test asks for some negative result, not a certain one.
  badHeader[28 + 7 + 3] ^= 0xFF;  // the info header's version/size bytes in the first page
  struct Case {
    std::vector<uint8_t> data;
    int result;
    const char* message;
  } cases[] = {
      {{}, VIDEO_ERR_TRUNCATED, "End of file while searching for codec headers."},
      {std::vector<uint8_t>(clip.begin(), clip.begin() + 60), VIDEO_ERR_TRUNCATED, "End of file"},
      {std::vector<uint8_t>(clip.begin(), clip.begin() + 120), VIDEO_ERR_TRUNCATED, "End of file"},
      {std::vector<uint8_t>(1000, 0x4F), VIDEO_ERR_TRUNCATED, "End of file"},
  };
  // The cuts fall inside the first page, whose 28 header bytes and 42 byte packet end at 70, and
  // after it, before the headers are complete. The last case never holds Ogg's page mark at all.
  for (const Case& c : cases) {
    VideoBuildTables();
    VideoDecoder* v = VideoAlloc();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(VideoOpenMemory(v, c.data.data(), c.data.size(), 0), c.result) << c.data.size();
    // A decoder whose open failed may still be asked for frames and answers that none is due.
    EXPECT_EQ(VideoDecodeNext(v), VIDEO_NOT_DUE);  // no decoder: nothing happens
    VideoFree(v);
    EXPECT_NE(Log().find(c.message), std::string::npos);
  }
  VideoDecoder* v = VideoAlloc();
  EXPECT_LT(VideoOpenMemory(v, badHeader.data(), badHeader.size(), 0), 0);
  VideoFree(v);
  // Counts back to zero only if every failed open gave up its memory and the earlier tests freed
  // their decoders.
  EXPECT_EQ(VideoGetMemUsed(), 0);
}

TEST_F(Video, EventTableIsBoundedByItsComment) {
  // The text is read in groups of four digits: first the count, then two numbers for each event.
  // In the second case 0002 is the count, 0001 0002 and 0003 0004 are the events, and the trailing
  // 99 is too short to count. The stated count never gives more events than the text holds.
  struct Case {
    const char* comment;
    int count;
    int a1, b1;
  } cases[] = {
      {"oedata=000200010002", 1, 0, 0},            // says 2, holds 1
      {"oedata=0002000100020003000499", 2, 3, 4},
      {"oedata=9999", 0, 0, 0},
      {"oedata=00x1", 0, 0, 0},
      {"oedata=0003000100020003000x", 1, 0, 0},    // stops at the first bad number
  };
  for (const Case& c : cases) {
    vidtest::RawSpec s;
    s.comments = {c.comment};
    VideoDecoder* v = OpenClip(vidtest::RawClip(s, vidtest::Solid({{9, 9, 9, 255}})));
    ASSERT_NE(v, nullptr) << c.comment;
    EXPECT_EQ(VideoGetEventCount(v), c.count) << c.comment;
    int a = 0, b = 0;
    if (c.count > 1) {
      EXPECT_TRUE(VideoGetEvent(v, 1, &a, &b));
      EXPECT_EQ(a, c.a1);
      EXPECT_EQ(b, c.b1);
    }
    // An index equal to the count is already out of range.
    EXPECT_FALSE(VideoGetEvent(v, c.count, &a, &b));
  }
}

// ---- Capture ---------------------------------------------------------------------------------

TEST_F(Video, CaptureClampsItsSettingsIntoTheComments) {
  struct Case {
    int bitRate, quality;
    const char* rate;
    const char* q;
  } cases[] = {
      {10000, 80, "bit_rate=45000", "quality=63"},
      {3000000, -4, "bit_rate=2000000", "quality=0"},
      {100000, 30, "bit_rate=100000", "quality=30"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> f = vidtest::CaptureClip(Path("k.ogv"), 32, 16, 1, false,
                                                  vidtest::Solid({{9, 9, 9, 255}}), c.bitRate, c.quality);
    // Ogg comments are stored as plain text, so the settings can be searched for directly in the
    // file's bytes. Bit rates are held to 45000 to 2000000, qualities to 0 to 63.
    std::string s(f.begin(), f.end());
    for (const char* want : {c.rate, c.q, "width=32", "height=16", "alpha_stacked=no"})
      EXPECT_NE(s.find(want), std::string::npos) << want;
    EXPECT_NE(OpenClip(f), nullptr);
  }
}

TEST_F(Video, CaptureFailuresAreReturnedNotFatal) {
  VideoCapture* c = nullptr;
  EXPECT_EQ(VideoCaptureOpen(&c, Path("no/such/dir/x.ogv").c_str(), 32, 32, 0, 0, 0), VIDEO_ERR_OGG);
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(VideoCaptureOpen(&c, Path("x.ogv").c_str(), 0, 32, 0, 0, 0), VIDEO_ERR_ARGS);
  // A file that takes nothing: the first page's write fails.
  int r = VideoCaptureOpen(&c, "/dev/full", 32, 32, 0, 0, 0);
  // Every write to /dev/full fails for lack of space, but buffering decides when that is noticed:
  // at the open, at a frame, or only at the close. Both outcomes are accepted as long as an error
  // is returned and logged.
  if (r == 0) {
    std::vector<uint8_t> px(32 * 32 * 4, 50);
    int fr = 0;
    for (int i = 0; i < 3 && fr == 0; i++) fr = VideoCaptureFrame(c, px.data(), 4, i == 2);
    EXPECT_NE(VideoCaptureClose(c), 0);
  } else {
    EXPECT_EQ(r, VIDEO_ERR_OGG);
  }
  EXPECT_NE(Log().find("internal ogg error"), std::string::npos);
}

TEST_F(Video, CaptureFlipPutsTheAlphaImageBelow) {
  const uint8_t in[2 * 2 * 4] = {1, 2, 3, 10, 4, 5, 6, 20, 7, 8, 9, 30, 10, 11, 12, 40};
  uint8_t out[2 * 4 * 4];
  // A row is 8 bytes, so the output rows start at 0, 8, 16 and 24. Both halves are turned upside
  // down: row 2 begins with alpha 30 from the bottom row, and byte 28 is the second pixel of row
  // 3, alpha 20 from the top row.
  VideoCaptureFlip(in, 2, 2, 1, out);
  EXPECT_EQ(out[0], 7);   // the bottom row comes first
  EXPECT_EQ(out[8], 1);
  EXPECT_EQ(out[16], 30);  // below: the alpha as grey, opaque
  EXPECT_EQ(out[17], 30);
  EXPECT_EQ(out[19], 255);
  EXPECT_EQ(out[28], 20);
}

}  // namespace

// ---- Objects: "vidplay"'s attach, the object lookups, lending the texture --------------------

namespace {

// Builds what "vidplay" looks up: an object whose geometry names an image, that image, and a video
// record of the same name. Attaching follows this chain from the object to the clip's bytes.
class VideoObjects : public Video {
 protected:
  void SetUp() override {
    Video::SetUp();
    ProcInit();
    ObjSetHooks(nullptr);
    ASSERT_EQ(ObjWorldReset(0), 0);
    ASSERT_EQ(ResInit(), 0);
    ASSERT_EQ(ResTreeInit(0), 0);
    clip_ = vidtest::CaptureClip(Path("o.ogv"), 32, 32, 2, true, vidtest::Stacked({{200, 40, 40, 255}}));
  }
  void TearDown() override {
    // Order matters: the decoder goes before the bytes it reads, both pointers are cleared before
    // the resource tree closes, and the video data is deleted only when no record or object can
    // point to it any more.
    for (VidData* v : vids_) {
      VideoFree(v->decoder);
      MemFree(v->heapCopy);
      v->decoder = nullptr, v->heapCopy = nullptr;
    }
    ResTreeClose();
    ObjClose();
    for (VidData* v : vids_) delete v;
    Video::TearDown();
  }
  Res* Record(int type, const char* name, void* data) {
    Res* r = nullptr;
    // Allocated unregistered, so that the record enters the tree only once its data pointer is
    // set.
    EXPECT_EQ(ResAlloc(&r, type, sizeof(Res), RESA_NO_REGISTER, name), 0);
    r->data = data;
    ResRegister(r, 0);
    return r;
  }
  // An image (id, GL name), the video of the same name holding bytes, and a d2 screen showing
  // the image, as an object of that name.
  ObjDisp* Screen(const char* name, uint32_t id, uint32_t texture, const std::vector<uint8_t>& bytes) {
    // Records keep pointers to these elements, and a deque does not move them when it grows at the
    // end; a vector would.
    auto& img = images_.emplace_back();
    img.imageId = id;
    img.texture = texture;
    Record(RES_IMAGE, name, &img);
    auto& vid = vids_.emplace_back(new VidData{});
    vid->size = uint32_t(bytes.size());
    // One byte more, so that an empty clip still asks for a block of memory and differs from a
    // video without any copy.
    vid->heapCopy = static_cast<uint8_t*>(MemAlloc(bytes.size() + 1));
    if (!bytes.empty()) memcpy(vid->heapCopy, bytes.data(), bytes.size());
    Record(RES_VID, name, vid);
    auto& geo = geos_.emplace_back();
    geo.flags = GEO_EXTRA_VIDEO;
    geo.textures.imageId = id;
    Res* g = Record(RES_D2, name, &geo);
    ObjDisp* d = nullptr;
    EXPECT_EQ(ObjAllocT(&d, OBJ_DISP, OBJA_ROOT | OBJA_KIDS), 0);
    snprintf(d->h.name, sizeof(d->h.name), "%s", name);
    d->h.res = g;
    return d;
  }
  ObjFunc* AnimRecord(ObjDisp* d) {
    // Looks among the object's children for the function record named "vidanim", which attaching
    // adds; null means the object was never attached.
    for (N2* n = ObjFirstKid(&d->h.o.lnk); n && n->type == N2_OBJ; n = n->next)
      if (n->sub == OBJ_FUNC && strcmp(reinterpret_cast<ObjFunc*>(n)->h.name, "vidanim") == 0)
        return reinterpret_cast<ObjFunc*>(n);
    return nullptr;
  }
  std::vector<uint8_t> clip_;
  std::deque<ImageData> images_;
  std::deque<D2Data> geos_;
  std::vector<VidData*> vids_;
};

TEST_F(VideoObjects, AttachOpensTheVideoOfTheScreensImage) {
  ObjDisp* d = Screen("intro", 900, 55, clip_);
  ASSERT_EQ(VideoAttachToObject("intro"), 0);
  auto* v = static_cast<VideoDecoder*>(vids_[0]->decoder);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(VideoGetTexture(v), 55u);
  EXPECT_EQ(VideoGetState(v), VIDEO_STATE_READY);
  EXPECT_EQ(VideoGetStartTime(v), -1);
  EXPECT_TRUE(d->dispFlags & DISPF_BLENDED);  // alpha stacked: drawn blended
  EXPECT_EQ(d->rd.textures[0], 55u);
  EXPECT_EQ(VideoSlotCount(), 1);
  ObjFunc* rec = AnimRecord(d);
  ASSERT_NE(rec, nullptr);
  // A second "vidplay" replaces the decoder and keeps the one record.
  ASSERT_EQ(VideoAttachToObject("intro"), 0);
  EXPECT_EQ(AnimRecord(d), rec);
  EXPECT_EQ(VideoSlotCount(), 1);
  // The words' lookups: wildcards, case; none for a name without a screen.
  auto* now = static_cast<VideoDecoder*>(vids_[0]->decoder);
  EXPECT_EQ(getVideoFromObject("INT*"), now);
  EXPECT_EQ(getVideoFromObject("outro"), nullptr);
  EXPECT_EQ(getVideoFromObject("x*"), nullptr);
  EXPECT_NE(Log().find("getVideoFromObject returning NULL with wildcard string: x*"), std::string::npos);
  EXPECT_EQ(VideoFindByTex(55), ResFind(nullptr, "intro", RES_VID, nullptr));
  EXPECT_EQ(VideoFindObjectByTex(55), &d->h.o);
  // The ready frame through the record, then the texture lent to another object.
  VideoAnimCallback(&rec->h.o);
  EXPECT_EQ(VideoGetLastFrame(now), 0);
  EXPECT_EQ(VideoGetState(now), VIDEO_STATE_STOPPED);
  ObjDisp* other = nullptr;
  ASSERT_EQ(ObjAllocT(&other, OBJ_DISP, OBJA_ROOT | OBJA_KIDS), 0);
  snprintf(other->h.name, sizeof(other->h.name), "wall");
  EXPECT_EQ(VideoSetObjectTexture("intro", "wall"), 0);
  EXPECT_EQ(other->rd.textures[0], 55u);
  // The screen and the wall now both show texture 55, so two objects count.
  EXPECT_EQ(VideoScanObjects("*"), 2);
  EXPECT_EQ(VideoUnbind("intro"), 0);  // stopped: nothing to unbind
  VideoPlay(now, 0);
  // Answers 1 because the video was playing, and leaves it stopped.
  EXPECT_EQ(VideoUnbind("intro"), 1);
  EXPECT_EQ(VideoGetState(now), VIDEO_STATE_STOPPED);
}

// A damaged clip's screen is hidden rather than showing its stand-in picture, and the clip is
// named once however often it is started; the whole clip beside it plays.
TEST_F(VideoObjects, ADamagedClipHidesItsScreenAndIsToldOnce) {
  std::vector<uint8_t> flipped = clip_;
  // Starts after the first page's 28 header bytes and covers its 42 byte packet, plus the first
  // ten bytes of the next page, whose mark is lost as well.
  for (size_t i = 28; i < 80 && i < flipped.size(); i++) flipped[i] ^= 0xFF;  // the first header packet
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* why;
  };
  const Case cases[] = {
      {"cutclip", std::vector<uint8_t>(clip_.begin(), clip_.begin() + 100), "cut short before its codec headers"},
      {"emptyclip", {}, "no clip bytes"},
      {"flippedclip", flipped, nullptr},  // refused one way or another
  };
  uint32_t id = 910;
  std::vector<ObjDisp*> screens;
  // Screen adds to vids_ in the same order as the cases, so index i below names the same clip in
  // cases, screens and vids_.
  for (const Case& c : cases) screens.push_back(Screen(c.name, id, id + 100, c.bytes)), id++;
  ObjDisp* whole = Screen("wholeclip", id, id + 100, clip_);
  // Each damaged clip is started three times, and every start must fail while the log tells of it
  // only once.
  for (int start = 0; start < 3; start++)
    for (const Case& c : cases) EXPECT_EQ(VideoAttachToObject(c.name), -1) << c.name;
  EXPECT_EQ(VideoAttachToObject("wholeclip"), 0);
  std::string log = Log();
  for (size_t i = 0; i < std::size(cases); i++) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_TRUE(screens[i]->dispFlags & DISPF_HIDDEN);
    EXPECT_EQ(vids_[i]->decoder, nullptr);
    std::string head = std::string(cases[i].name) + ": clip cannot be played (";
    size_t at = log.find(head);
    ASSERT_NE(at, std::string::npos) << log;
    // Searching again from just past the first hit must find nothing.
    EXPECT_EQ(log.find(head, at + 1), std::string::npos) << "told again\n" << log;
    // The reason stands right after the opening parenthesis, so it is compared at that position
    // rather than searched for.
    if (cases[i].why) EXPECT_EQ(log.compare(at + head.size(), strlen(cases[i].why), cases[i].why), 0) << log;
    EXPECT_NE(log.find("its screen " + std::string(cases[i].name) + " is hidden\n", at), std::string::npos);
  }
  EXPECT_FALSE(whole->dispFlags & DISPF_HIDDEN);
  EXPECT_NE(vids_.back()->decoder, nullptr);
}

TEST_F(VideoObjects, AttachFailuresLeaveNoDecoder) {
  std::vector<uint8_t> cut(clip_.begin(), clip_.begin() + 100);
  Screen("broken", 901, 56, cut);
  ObjDisp* plain = nullptr;
  ASSERT_EQ(ObjAllocT(&plain, OBJ_DISP, OBJA_ROOT | OBJA_KIDS), 0);
  snprintf(plain->h.name, sizeof(plain->h.name), "nothing");
  EXPECT_EQ(VideoAttachToObject("broken"), -1);
  EXPECT_EQ(vids_[0]->decoder, nullptr);
  // The object without geometry was never given an animation record.
  EXPECT_EQ(AnimRecord(plain), nullptr);
  EXPECT_EQ(VideoAttachToObject("nothing"), -1);  // no geometry, no image
  EXPECT_EQ(VideoAttachToObject("missing"), -1);
  // Unlike getVideoFromObject, which takes wildcards and ignores case, attaching needs the name
  // exactly as written.
  EXPECT_EQ(VideoAttachToObject("BROKEN"), -1);   // the exact name only
  EXPECT_EQ(VideoSlotCount(), 0);
  EXPECT_NE(Log().find("End of file while searching for codec headers."), std::string::npos);
}

}  // namespace
