// Post effects: the preset reader, selection and the linear blend, the "flash" base-name rule,
// the renderer's and the state machines' hooks; and the tag finder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "cmdlang/resp.h"
#include "core/cryptstream.h"
#include "core/sys.h"
#include "objects/obj.h"
#include "objects/sm.h"
#include "objects/smact.h"
#include "render/render.h"
#include "scene/scene.h"
#include "support/testroot.h"

namespace {

std::string Preset(const std::string& name, const std::string& body) {
  return "<postfx><name>" + name + "</name>" + body + "</postfx>\n";
}
std::string List(const std::string& presets) { return "<body><postfx_list>\n" + presets + "</postfx_list></body>"; }

class PostFxTest : public ::testing::Test {
 protected:
  qtest::TempRoot root;
  void SetUp() override {
    PostFxReset();
    SysDamagedReset();
    SceneInstallHooks();  // the renderer and the actions reach the presets as at start-up
  }
  void TearDown() override {
    PostFxClose();
    ObjSetHooks(nullptr);
    DrawSetHooks(nullptr);
    DrawSetPostFxHooks(nullptr);
    SmSetActionHooks(nullptr);
    SmSetResHooks(nullptr);
    respSetHooks(nullptr);
  }
  std::string Log() {
    std::ifstream f(std::filesystem::path(root.path()) / "ordwynuser/log/syslog_tz5.txt");
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  void WriteFile(const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(root.path()) / "q7/ordwyndata/etool2");
    ASSERT_EQ(FsWriteCipherFile(kPostFxPath, text.data(), int(text.size())), 0);
  }
  static const PostFxPreset* Find(const char* name) {
    const PostFxPreset* p = nullptr;
    PostFxFind(name, &p);
    return p;
  }
};

TEST_F(PostFxTest, WithoutTheFileTheDefaultsStayAndSelectionsFail) {
  EXPECT_EQ(PostFxInit(), 0);
  EXPECT_NE(Log().find("Failed to load postfx on init!\n"), std::string::npos);
  EXPECT_STREQ(PostFxCurrent()->name, "default");
  EXPECT_EQ(PostFxCurrent()->bloomThreshold, 2.0f);
  EXPECT_EQ(PostFxCurrent()->bloomAlpha, 0.33f);
  EXPECT_EQ(PostFxCurrent()->glowLevel, 2.0f);
  EXPECT_EQ(PostFxSelect("calm", 0), POSTFX_ERR);
  EXPECT_EQ(PostFxSelect(nullptr, 0), POSTFX_ERR);
  // The renderer reads the defaults through the hook.
  DrawPostFxValues v = DrawGetPostFx();
  EXPECT_EQ(v.bloomKernelSize, 4.0f);
  EXPECT_EQ(v.globalLightMult, 1.0f);
  EXPECT_EQ(PostFxReload(nullptr), POSTFX_ERR);
}

TEST_F(PostFxTest, ReadingPresets) {
  // The first preset lacks bloomAlpha, which a later one has: it keeps its default.
  std::string text = List(Preset("a", "<bloomThreshold>1.5</bloomThreshold>") +
                          Preset("b", "<bloomAlpha>0.9</bloomAlpha><rgb>0.1 0.2 0.3</rgb>") +
                          Preset("zero", "<levelsInBlack>0</levelsInBlack><levelsInWhite>0</levelsInWhite>") +
                          Preset("b", "<bloomAlpha>0.5</bloomAlpha>") +
                          Preset("bad", "<contrast>x</contrast>"));
  WriteFile(text);
  EXPECT_EQ(PostFxInit(), 0);
  EXPECT_EQ(Log().find("Failed to load postfx"), std::string::npos);
  ASSERT_NE(Find("a"), nullptr);
  EXPECT_EQ(Find("a")->bloomThreshold, 1.5f);
  EXPECT_EQ(Find("a")->bloomAlpha, 0.33f);
  EXPECT_EQ(Find("b")->bloomAlpha, 0.5f);  // the later of two alike
  EXPECT_EQ(Find("b")->rgb[0], 0.0f);      // ... whole: not merged with the earlier
  EXPECT_EQ(Find("zero")->levelsInWhite, 1.0f);
  EXPECT_EQ(Find("bad")->contrast, 1.0f);  // a number that does not parse keeps the default
  EXPECT_EQ(PostFxReadText("<postfx><name>x</name></postfx>"), 0);  // no list: nothing
  EXPECT_EQ(PostFxReadText(nullptr), 0);
}

// A damaged file's values: out of range clamped, not a number left at the default; each element
// told once for the file however many presets carry it.
TEST_F(PostFxTest, DamagedValuesAreClampedOrKeptAndToldOncePerElement) {
  WriteFile(List(Preset("a", "<bloomAlpha>7</bloomAlpha><bloomSTD>nan</bloomSTD><rgb>0.5 -3 1e39</rgb>") +
                 Preset("b", "<bloomAlpha>9</bloomAlpha><bloomScale>2</bloomScale>")));
  PostFxInit();
  const PostFxPreset* a = Find("a");
  const PostFxPreset* b = Find("b");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->bloomAlpha, 1.0f);
  EXPECT_EQ(a->bloomSTD, 4.0f);  // the default
  EXPECT_EQ(a->rgb[0], 0.5f);
  EXPECT_EQ(a->rgb[1], -1.0f);
  EXPECT_EQ(a->rgb[2], 0.0f);  // 1e39 is no float: the default stays
  EXPECT_EQ(b->bloomAlpha, 1.0f);
  EXPECT_EQ(b->bloomScale, 2.0f);  // the rest of the file is read
  std::string log = Log();
  const std::string file = std::string(kPostFxPath) + ": ";
  auto count = [&](const std::string& what) {
    int n = 0;
    for (size_t p = log.find(file); p != std::string::npos; p = log.find(file, p + 1))
      n += log.compare(p + file.size(), what.size(), what) == 0 ||
           log.substr(p, log.find('\n', p) - p).find(what) != std::string::npos;
    return n;
  };
  EXPECT_EQ(count("bloomAlpha 7 out of range 0..1, 1 taken"), 1) << log;
  EXPECT_EQ(count("bloomAlpha"), 1) << log;  // b's 9 is not told again
  EXPECT_EQ(count("bloomSTD is no finite number, 4 kept"), 1) << log;
  EXPECT_EQ(count("rgb"), 1) << log;
}

TEST_F(PostFxTest, BlendSteps) {
  PostFxPreset t;
  PostFxPresetDefaults("bright", &t);
  t.bloomAlpha = 1.33f;
  t.GlobalLightMult = 3.0f;
  t.glowLevel = 9;  // never blended
  ASSERT_EQ(PostFxAdd(&t), 0);
  ASSERT_EQ(PostFxSelect("bright", 1000), 0);
  PostFxUpdate(250);
  PostFxUpdate(250);
  EXPECT_FLOAT_EQ(PostFxCurrent()->bloomAlpha, 0.83f);  // the mean after half the time
  EXPECT_FLOAT_EQ(PostFxCurrent()->GlobalLightMult, 2.0f);
  EXPECT_TRUE(PostFxBlending());
  // A new selection starts from the values reached.
  PostFxPreset u;
  PostFxPresetDefaults("plain", &u);
  ASSERT_EQ(PostFxAdd(&u), 0);
  ASSERT_EQ(PostFxSelect("plain", 100), 0);
  PostFxUpdate(50);
  EXPECT_FLOAT_EQ(PostFxCurrent()->bloomAlpha, (0.83f + 0.33f) / 2);
  PostFxUpdate(50);
  EXPECT_FALSE(PostFxBlending());
  ASSERT_EQ(PostFxSelect("bright", 1000), 0);
  for (int i = 0; i < 4; i++) PostFxUpdate(250);
  EXPECT_FLOAT_EQ(PostFxCurrent()->bloomAlpha, 1.33f);
  EXPECT_EQ(PostFxCurrent()->glowLevel, 2.0f);
  EXPECT_FALSE(PostFxBlending());
  // Blend time 0: the next update arrives at once.
  ASSERT_EQ(PostFxSelect("plain", 0), 0);
  PostFxUpdate(1);
  EXPECT_FLOAT_EQ(PostFxCurrent()->bloomAlpha, 0.33f);
  EXPECT_FALSE(PostFxBlending());
  // An unknown name stops a running blend where it is.
  ASSERT_EQ(PostFxSelect("bright", 1000), 0);
  PostFxUpdate(500);
  EXPECT_EQ(PostFxSelect("nothing", 10), POSTFX_ERR);
  PostFxUpdate(500);
  EXPECT_FLOAT_EQ(PostFxCurrent()->bloomAlpha, 0.83f);
  EXPECT_STREQ(PostFxCurrent()->name, "bright");
}

// A long list grows the table under a running blend: the blend's target stays where it was, and
// every preset, replaced or removed, is found as stored.
TEST_F(PostFxTest, ThousandsOfPresetsAndARunningBlend) {
  PostFxPreset p;
  PostFxPresetDefaults("target", &p);
  p.bloomAlpha = 1;
  ASSERT_EQ(PostFxAdd(&p), 0);
  ASSERT_EQ(PostFxSelect("target", 1000), 0);
  PostFxUpdate(500);
  const int kPresets = 5000;  // past several growths of the table
  for (int i = 0; i < kPresets; i++) {
    PostFxPresetDefaults(("p" + std::to_string(i)).c_str(), &p);
    p.FocusBlur = float(i);
    ASSERT_EQ(PostFxAdd(&p), 0);
  }
  PostFxPresetDefaults("p17", &p);  // a replaced one
  p.FocusBlur = -1;
  ASSERT_EQ(PostFxAdd(&p), 0);
  EXPECT_EQ(PostFxRemove("p18"), 0);
  PostFxUpdate(500);
  EXPECT_FLOAT_EQ(PostFxCurrent()->bloomAlpha, 1);
  int wrong = 0;
  for (int i = 0; i < kPresets; i++) {
    const PostFxPreset* found = Find(("p" + std::to_string(i)).c_str());
    float want = i == 17 ? -1.0f : float(i);
    wrong += i == 18 ? found != nullptr : (!found || found->FocusBlur != want);
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(PostFxTest, FlashPresetsKeepTheBaseNameForRestore) {
  WriteFile(List(Preset("calm", "<bloomAlpha>0.2</bloomAlpha>") +
                 Preset("win_flash", "<bloomAlpha>1.0</bloomAlpha><GlobalLightMult>2</GlobalLightMult>")));
  ASSERT_EQ(PostFxInit(), 0);
  ASSERT_EQ(PostFxSelect("calm", 0), 0);
  PostFxUpdate(16);
  ASSERT_EQ(PostFxSelect("win_flash", 0), 0);
  PostFxUpdate(16);
  EXPECT_STREQ(PostFxCurrent()->name, "calm");
  EXPECT_EQ(DrawGetPostFx().globalLightMult, 2.0f);
  // The POSTFX action's "RESTORE" reaches the base preset through the installed hooks.
  const SmActionHooks* act = SmGetActionHooks();
  EXPECT_STREQ(act->postFxBasePreset(), "calm");
  EXPECT_EQ(act->postFxSelect(act->postFxBasePreset(), 0), 0);
  PostFxUpdate(16);
  EXPECT_EQ(DrawGetPostFx().bloomAlpha, 0.2f);
  EXPECT_EQ(PostFxRemove("calm"), 0);
  EXPECT_EQ(PostFxSelect("calm", 0), POSTFX_ERR);
}

// ---- The tag finder -------------------------------------------------------------------------------

TEST(TagText, Cases) {
  struct Case {
    const char* text;
    const char* tag;
    int rc;
    const char* inner;
  };
  const Case cases[] = {
      {"<a>x y</a>", "a", 0, "x y"},
      {"<a> </a>", "a", 0, " "},          // blanks count as content
      {"<a>\r\n</a>", "a", TAG_ERR_BLANK, nullptr},
      {"<a></a>", "a", TAG_ERR_BLANK, nullptr},
      {"<a x=1>v</a>", "a", TAG_ERR_NO_OPEN, nullptr},  // attributes do not match
      {"<a>v", "a", TAG_ERR_NO_CLOSE, nullptr},
      {"<b>v</b>", "a", TAG_ERR_NO_OPEN, nullptr},
      {"<a><a>v</a></a>", "a", 0, "<a>v"},  // no nesting
  };
  for (const Case& c : cases) {
    const char* s = reinterpret_cast<const char*>(1);
    int n = -1;
    EXPECT_EQ(TagTextFind(c.text, c.tag, &s, &n), c.rc) << c.text;
    if (c.inner) EXPECT_EQ(std::string(s, size_t(n)), c.inner);
    else EXPECT_TRUE(s == nullptr && n == 0) << c.text;
  }
  const char* s = nullptr;
  int n = 0;
  EXPECT_EQ(TagTextFind(nullptr, "a", &s, &n), TAG_ERR_ARGS);
  EXPECT_EQ(TagTextFind("<a>", nullptr, &s, &n), TAG_ERR_ARGS);
  EXPECT_EQ(TagTextFind("<a>v</a>", std::string(200, 'a').c_str(), &s, &n), TAG_ERR_NO_OPEN);
  EXPECT_EQ(TagTextFindNext("<a>v</b>", "a", &s, &n), 0);
  EXPECT_EQ(std::string(s, size_t(n)), "v");
  EXPECT_EQ(TagTextFindNext("<a>\n</b>", "a", &s, &n), 0);
}

}  // namespace
