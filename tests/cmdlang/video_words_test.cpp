// The video words against a recording video double: names (string variables), the fl= play
// options, the end text kept unchanged, the lent texture, the walk, and malformed lists.
#include <cstring>
#include <string>
#include <vector>

#include "cmd_fixture.h"
#include "cmdlang/resp.h"

namespace {

// A video double: one video named "intro", and a log of every call.
struct Double {
  std::vector<std::string> calls;
  int video = 1;  // what videoFind hands out for "intro"
  uint32_t flags = 0;
  int state = 0;
  std::string endText;
};
Double* gD;

int Attach(const char* n) { return gD->calls.push_back(std::string("attach ") + n), 0; }
void* Find(const char* n) {
  gD->calls.push_back(std::string("find ") + n);
  return strcmp(n, "intro") == 0 ? &gD->video : nullptr;
}
void Play(void*, uint32_t f) {
  gD->flags |= f;
  gD->state = 1;
  gD->calls.push_back("play");
}
void Ready(void*) {
  gD->state = -1;
  gD->calls.push_back("ready");
}
void EndText(void*, const char* t) { gD->endText = t; }
int Link(const char* v, const char* o) {
  return gD->calls.push_back(std::string("link ") + v + " " + o), 0;
}
int Scan(const char* n) { return gD->calls.push_back(std::string("scan ") + n), 0; }

class VideoWords : public cmdtest::CmdTest {
 protected:
  void SetUp() override {
    CmdTest::SetUp();
    gD = &d_;
    const RespHooks h = {.videoAttach = Attach,
                         .videoFind = Find,
                         .videoPlay = Play,
                         .videoReady = Ready,
                         .videoSetEndText = EndText,
                         .videoSetObjectTexture = Link,
                         .videoScanObjects = Scan};
    respSetHooks(&h);
  }
  Double d_;
};

TEST_F(VideoWords, PlayOptionsAndNames) {
  struct Case {
    const char* text;
    uint32_t flags;
    int state;
    std::vector<std::string> calls;
    bool lockup1113;
  } cases[] = {
      {"vidplay(intro fl=loop,kill)", 0x3, 1, {"attach intro", "find intro", "play"}, false},
      {"vidplay(intro fl=loop,spin)", 0x1, 1, {"attach intro", "find intro", "play"}, true},
      {"vidplay(intro fl=ignore)", 0x4, 1, {"attach intro", "find intro", "play"}, false},
      {"vidplay(intro)", 0, 1, {"attach intro", "find intro", "play"}, false},
      // Only the first word after the name may carry options; the rest is passed over.
      {"vidplay(intro x fl=loop)", 0, 1, {"attach intro", "find intro", "play"}, false},
      {"vidplay($str2)", 0, 1, {"attach intro", "find intro", "play"}, false},
      // Above 7 the word is a plain name.
      {"vidplay($str9)", 0, 0, {"attach $str9", "find $str9"}, false},
      // No video: nothing is set, the result is still 0.
      {"vidplay(outro fl=loop)", 0, 0, {"attach outro", "find outro"}, false},
  };
  strcpy(respStrVar(2), "intro");
  for (const Case& c : cases) {
    d_ = Double{};
    size_t before = Lockups().size();
    EXPECT_EQ(respExecString(c.text), 0) << c.text;
    EXPECT_EQ(d_.flags, c.flags) << c.text;
    EXPECT_EQ(d_.state, c.state) << c.text;
    EXPECT_EQ(d_.calls, c.calls) << c.text;
    std::vector<int> l = Lockups();
    bool got = l.size() > before && l.back() == RESP_LOCKUP_VIDEO_OPTION;
    EXPECT_EQ(got, c.lockup1113) << c.text;
  }
}

TEST_F(VideoWords, ReadyDoneLinkStop) {
  EXPECT_EQ(respExecString("vidready(intro)"), 0);
  EXPECT_EQ(d_.state, -1);
  EXPECT_EQ(respExecString("viddone(intro next%d)"), 0);
  EXPECT_EQ(d_.endText, "next%d");
  EXPECT_EQ(respExecString("viddone(outro other)"), 0);
  EXPECT_EQ(d_.endText, "next%d");
  EXPECT_EQ(respExecString("vidalink(intro screen2)"), 0);
  EXPECT_EQ(respExecString("vidstop(intro)"), 0);
  std::vector<std::string> want = {"find intro", "ready", "find intro", "find outro",
                                   "link intro screen2", "scan intro"};
  EXPECT_EQ(d_.calls, want);
  EXPECT_EQ(d_.state, -1);  // vidstop changes nothing
}

TEST_F(VideoWords, MalformedListsAreSyntaxFaults) {
  const char* texts[] = {"vidplay intro", "vidready()", "vidready(intro x)", "viddone(intro)",
                         "vidalink(intro)", "vidstop(intro extra)", "vidstop"};
  for (const char* t : texts) {
    d_ = Double{};
    size_t before = Lockups().size();
    EXPECT_EQ(respExecString(t), Q7_ERR_SYNTAX) << t;
    std::vector<int> l = Lockups();
    ASSERT_GT(l.size(), before) << t;
    EXPECT_EQ(l[before], Q7_ERR_SYNTAX) << t;
    EXPECT_EQ(d_.state, 0) << t;
  }
  // The text ends before the ")": the run ends there (the end of text is its normal end), and
  // nothing is played.
  d_ = Double{};
  respExecString("vidplay(intro fl=loop");
  EXPECT_TRUE(d_.calls.empty());
}

}  // namespace
