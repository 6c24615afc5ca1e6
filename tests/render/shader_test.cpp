// The shader programs without a GL context, through the test's own GL: the prelude and the
// tables, description files with their cases and faults, the uniform caches and the callbacks'
// caches counted call by call, the kernels, the vertex-array mask and the bind callbacks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numeric>
#include <string>

#include "cmdlang/res.h"
#include "cmdlang/res_load.h"
#include "cmdlang/resp.h"
#include "core/core.h"
#include "core/cryptstream.h"
#include "objects/obj.h"
#include "objects/objects.h"
#include "render/draw_state.h"
#include "render/fake_gl.h"
#include "render/render_hooks.h"
#include "render/res_fixup.h"
#include "render/shader.h"
#include "support/testroot.h"

namespace {

using fakegl::S;

// GL calls go to the test's own GL, whose state S() returns. N() counts the calls of one name,
// while ints and floats collect the uniform values sent, in order. Most checks compare these
// records.
class ShaderTest : public ::testing::Test {
 protected:
  qtest::TempRoot root;
  fakegl::Scope gl;
  DrawState ds = {};

  // The current program and the callback caches are statics of the renderer, so they are reset
  // before each test; otherwise a value sent in one test could count as already sent in the next.
  void SetUp() override {
    ASSERT_EQ(ResInit(), 0);
    RenderInstallHooks();  // the program loads reach the renderer as DrawInit hands them
    ShaderResetCurrent();
    ShaderResetCaches();
    ShaderBuildPrelude();
    root.make("q7/ordwyndata/eshaders/x");
  }
  void TearDown() override {
    ResFreeAll();
    // By now the records are freed, so the current program is forgotten here and not unbound
    // through its record.
    ShaderResetCurrent();
    ObjSetHooks(nullptr);
    respSetHooks(nullptr);
    ResSetHooks(nullptr);
  }
  // An enciphered file of the shader folder.
  void File(const std::string& name, const std::string& text) {
    // A failed ASSERT in this helper leaves only the helper; the calling test goes on.
    std::string path = std::string(kShaderFolder) + "/" + name;
    ASSERT_EQ(FsWriteCipherFile(path.c_str(), text.data(), int(text.size())), 0) << name;
  }
  // The whole log of this test's root so far, lines of earlier loads included.
  std::string Log() { return root.read("ordwynuser/log/syslog_tz5.txt"); }
  static int Sources() {
    // Asks for the first, second, third record and so on until there is none. The index is passed
    // as a copy because ResFind takes it by address.
    int n = 0;
    for (;; n++) {
      int nth = n;
      if (!ResFind(nullptr, nullptr, RES_SHADER, &nth)) return n;
    }
  }
  // A program record of that name with a GL program of its own, made current.
  Res* Current(const char* name, GLuint glProgram) {
    // Goes around the description files. A record made this way has no link pending, so using it
    // does not add to the count of linkProgram calls.
    Res* r = nullptr;
    EXPECT_EQ(ShaderAddProgram(&r, name, "", glProgram), 0);
    ShaderUse(r, nullptr, nullptr, 0);
    return r;
  }
};

// ---- Prelude and tables -------------------------------------------------------------------------

TEST_F(ShaderTest, PreludeHoldsEveryRenderOptionInOrder) {
  // The return value is the length of the last line written, 27 characters, and not that of the
  // whole prelude.
  EXPECT_EQ(ShaderBuildPrelude(), int(strlen("#define GLOW_BEFORE_BLUR 1\n")));
  std::string p = ShaderPrelude();
  EXPECT_EQ(p.size(), size_t(SHADER_PRELUDE_LENGTH));
  // rfind with position 0 can only match at the start, so this checks the first option.
  EXPECT_EQ(p.rfind("#define USE_NOISE_FILTER 0\n", 0), 0u);
  EXPECT_EQ(p.substr(p.size() - 27), "#define GLOW_BEFORE_BLUR 1\n");
  EXPECT_NE(p.find("#define SHADMAP_TEX_RES 2048\n#define SHADMAP_WIDTH 2048\n"),
            std::string::npos);
  // One line per option, so the newlines count the options.
  EXPECT_EQ(std::count(p.begin(), p.end(), '\n'), SHADER_RENDER_OPTIONS);
  ShaderBuildPrelude();  // rebuilt, not appended
  EXPECT_EQ(strlen(ShaderPrelude()), size_t(SHADER_PRELUDE_LENGTH));
}

// The load list and the definition table run in the same order, so row i of one must lead to row i
// of the other. Case and trailing blanks count in a name, and null finds nothing.
TEST_F(ShaderTest, DefinitionsAreFoundByExactName) {
  for (int i = 0; i < SHADER_PROGRAMS; i++)
    EXPECT_EQ(ShaderFindProgramDef(ShaderLoadSlots()[i].name), &ShaderProgramDefs()[i]);
  EXPECT_EQ(ShaderFindProgramDef("Shader0"), nullptr);
  EXPECT_EQ(ShaderFindProgramDef("shader0 "), nullptr);
  EXPECT_EQ(ShaderFindProgramDef(nullptr), nullptr);
  const ShaderProgramDef* d = ShaderFindProgramDef("shader6_sk");
  EXPECT_EQ(d->sortKey, 124u);
  // Compares addresses: rows share one slot table and do not carry copies of it. A row may also
  // have none.
  EXPECT_EQ(d->lightSlots, kShaderStandardSlots);
  EXPECT_EQ(ShaderFindProgramDef("shaderS")->lightSlots, nullptr);
  EXPECT_EQ(ShaderFindProgramDef("shader101")->unbind, ShaderUnbindLitExtra);
}

// ---- Description files --------------------------------------------------------------------------

TEST_F(ShaderTest, ANameAloneGivesAFixedPipelineRecordThatStillRunsItsCallbacks) {
  // No shader lines, so no GL program is made and glProgram stays 0. The row in the definition
  // table still supplies callbacks and light slots.
  File("shader0.shader", "Name: shader0\n");
  Res* r = nullptr;
  ASSERT_EQ(ShaderLoadProgram(&r, "shader0"), 0);
  ShaderProgram* p = ShaderPayload(r);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->glProgram, 0u);
  EXPECT_EQ(S().N("createProgram"), 0);
  EXPECT_EQ(p->bind, ShaderBindTex);
  // Compares all eight slots, one byte each.
  EXPECT_EQ(memcmp(p->lightSlots, kShaderUnlitSlots, 8), 0);
  EXPECT_STREQ(p->description, "");
  EXPECT_EQ(ResFind(nullptr, "shader0", RES_SHADERPROGRAM, nullptr), r);
  ShaderUse(r, nullptr, &ds, 0);
  EXPECT_EQ(S().program, 0u);
  EXPECT_EQ(ds.arrays, 0xB);  // the row's bind callback ran
}

TEST_F(ShaderTest, AProgramWithoutARowLoadsWithDefaultsAndTheNameOfItsNameLine) {
  // Blanks and tabs after a key are dropped, and the Name line need not come first.
  File("odd.shader", "Descr:\tA test\nName: \t oddity\n");
  Res* r = nullptr;
  ASSERT_EQ(ShaderLoadProgram(&r, "odd"), 0);
  ShaderProgram* p = ShaderPayload(r);
  EXPECT_STREQ(r->name, "oddity");
  EXPECT_STREQ(p->description, "A test");
  // This and the following checks pin the defaults of a program that has no row in the definition
  // table: no callbacks, and a light slot table filled with -1.
  EXPECT_EQ(p->sortKey, 128);
  EXPECT_STREQ(p->companion, "shaderS");
  EXPECT_EQ(p->bind, nullptr);
  EXPECT_EQ(p->draw, nullptr);
  for (int8_t s : p->lightSlots) EXPECT_EQ(s, -1);
  // The file's name is used only to find the description; the record is known by the Name line
  // alone.
  EXPECT_EQ(ResFind(nullptr, "odd", RES_SHADERPROGRAM, nullptr), nullptr);
}

TEST_F(ShaderTest, SourcesAreSharedByKindAndFullPath) {
  File("a.vert", "void main() {}\n");
  File("a.frag", "void main() {}\n");
  // a.vert is named for both stages, so it needs two shader objects.
  File("one.shader", "Name: one\nVertShader: a.vert\nFragShader: a.frag\nFragShader: a.vert\n");
  File("two.shader", "Name: two\nFragShader: a.frag\nVertShader: a.vert\n");
  Res *one = nullptr, *two = nullptr;
  ASSERT_EQ(ShaderLoadProgram(&one, "one"), 0);
  ASSERT_EQ(ShaderLoadProgram(&two, "two"), 0);
  EXPECT_EQ(Sources(), 3);  // a.vert twice (vertex and fragment), a.frag once
  EXPECT_EQ(S().N("compileShader"), 3);
  GLuint p1 = ShaderPayload(one)->glProgram, p2 = ShaderPayload(two)->glProgram;
  // In order these are a.vert as vertex shader, a.frag, and a.vert as fragment shader.
  ASSERT_EQ(S().attached[p1].size(), 3u);
  // Vertex shaders first, then fragment shaders, each in file order.
  EXPECT_EQ(S().attached[p2].front(), S().attached[p1].front());
  // The second description lists its fragment shader first, yet it is attached last, and it is the
  // same object that the first program has in its second place.
  EXPECT_EQ(S().attached[p2].back(), S().attached[p1][1]);
  Res* vs = ShaderFindSource(SHADER_VERTEX, "/q7/ordwyndata/eshaders/a.vert");
  ASSERT_NE(vs, nullptr);
  // The kind is part of the key: the same path gives another record for the other stage.
  EXPECT_NE(ShaderFindSource(SHADER_FRAGMENT, "/q7/ordwyndata/eshaders/a.vert"), vs);
  EXPECT_STREQ(vs->name, "a.vert");
  // Every source is compiled with the prelude in front of it.
  EXPECT_EQ(S().sources[static_cast<ShaderSource*>(vs->data)->glShader],
            std::string(ShaderPrelude()) + "void main() {}\n");
}

// The link detaches the program's shader objects; one goes once no program waiting for its link
// has it, made or failed, and a program loaded later builds it again.
TEST_F(ShaderTest, ShaderObjectsGoOnceEveryProgramUsingThemIsLinked) {
  // Both programs use a.vert, and each has a fragment shader of its own. That makes it visible
  // which objects go with the first link and which have to wait.
  File("a.vert", "void main() {}\n");
  File("a.frag", "void main() {}\n");
  File("b.frag", "void main() {}\n");
  File("one.shader", "Name: one\nVertShader: a.vert\nFragShader: a.frag\n");
  File("two.shader", "Name: two\nVertShader: a.vert\nFragShader: b.frag\n");
  Res *one = nullptr, *two = nullptr;
  ASSERT_EQ(ShaderLoadProgram(&one, "one"), 0);
  ASSERT_EQ(ShaderLoadProgram(&two, "two"), 0);
  // Gives ~0 when there is no record and 0 when the record has lost its shader object, so a check
  // against 0 also proves that the record is still there.
  auto glOf = [](const char* path, int kind) {
    Res* r = ShaderFindSource(kind, (std::string(kShaderFolder) + "/" + path).c_str());
    return r ? static_cast<ShaderSource*>(r->data)->glShader : ~0u;
  };
  GLuint vs = glOf("a.vert", SHADER_VERTEX), fa = glOf("a.frag", SHADER_FRAGMENT);
  GLuint p1 = ShaderPayload(one)->glProgram, p2 = ShaderPayload(two)->glProgram;
  EXPECT_EQ(ShaderLinkProgram(one), 0);
  EXPECT_TRUE(S().attached[p1].empty());
  EXPECT_EQ(S().deletedShaders, std::set<GLuint>{fa});  // a.vert waits for two's link
  EXPECT_EQ(glOf("a.frag", SHADER_FRAGMENT), 0u);
  EXPECT_EQ(glOf("a.vert", SHADER_VERTEX), vs);
  EXPECT_EQ(S().attached[p2].size(), 2u);
  // The second link is made to fail, to show that a failure gives the shader objects back just as
  // a success does.
  S().failLink = true;
  EXPECT_EQ(ShaderLinkProgram(two), SHADER_ERR_BUILD);
  // The fragment shader from the first link, then a.vert and b.frag from the second.
  EXPECT_EQ(S().deletedShaders.size(), 3u);
  EXPECT_EQ(glOf("a.vert", SHADER_VERTEX), 0u);
  EXPECT_EQ(Sources(), 3);  // the records stay, without objects
  // Loaded after the links: its given-back sources are built again, and go after its own link.
  S().failLink = false;
  File("three.shader", "Name: three\nVertShader: a.vert\nFragShader: a.frag\n");
  Res* three = nullptr;
  int compiles = S().N("compileShader");
  ASSERT_EQ(ShaderLoadProgram(&three, "three"), 0);
  // Both sources have records but no objects, so both are compiled again; the records are reused,
  // and their number stays at 3.
  EXPECT_EQ(S().N("compileShader"), compiles + 2);
  GLuint vs3 = glOf("a.vert", SHADER_VERTEX);
  EXPECT_NE(vs3, 0u);
  EXPECT_EQ(S().attached[ShaderPayload(three)->glProgram].size(), 2u);
  EXPECT_EQ(ShaderLinkProgram(three), 0);
  EXPECT_EQ(S().deletedShaders.count(vs3), 1u);
  EXPECT_EQ(Sources(), 3);
}

TEST_F(ShaderTest, LongSourceNamesKeepWholePaths) {
  // The two names agree in their first 100 characters. If paths were cut short there, both would
  // count as the same source and only one record would exist.
  const std::string stem(100, 'n');
  File(stem + "1.vert", "void main() {}\n");
  File(stem + "2.vert", "void main() {}\n");
  File("long.shader",
       "Name: long\nVertShader: " + stem + "1.vert\nVertShader: " + stem + "2.vert\n");
  // The place for the result may be null when the caller does not need the record.
  ASSERT_EQ(ShaderLoadProgram(nullptr, "long"), 0);
  EXPECT_EQ(Sources(), 2);
  Res* r = ShaderFindSource(SHADER_VERTEX, ("/q7/ordwyndata/eshaders/" + stem + "2.vert").c_str());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(std::string(static_cast<ShaderSource*>(r->data)->path),
            "/q7/ordwyndata/eshaders/" + stem + "2.vert");
}

TEST_F(ShaderTest, AttributesAreBoundAtLoadAndTheLinkWithTheInitialUniformsWaitsForTheFirstUse) {
  File("a.vert", "void main() {}\n");
  // Covers runs of blanks between words, both spellings of the int type, and a uniform that the
  // program turns out not to have.
  File("u.shader",
       "Name: u\nVertShader: a.vert\nVertData: aJoints   4\nVertData: aWeights 5\n"
       "UniformData: integer uTex1 1\nUniformData: float uScale 0.25\n"
       "UniformData: int uGone 7\n");
  // Only these two names have a location in the test's GL; uGone has none.
  S().uniforms = {{"uTex1", 3}, {"uScale", 4}};
  Res* r = nullptr;
  ASSERT_EQ(ShaderLoadProgram(&r, "u"), 0);
  ASSERT_EQ(S().attribs.size(), 2u);
  EXPECT_EQ(S().attribs[0], (std::pair<std::string, GLuint>{"aJoints", 4}));
  EXPECT_EQ(S().attribs[1], (std::pair<std::string, GLuint>{"aWeights", 5}));
  // Attribute bindings take effect at the link, so they have to be made before it. The uniform
  // values can only be sent after it, so at this point none has been.
  EXPECT_EQ(S().N("linkProgram"), 0);
  EXPECT_TRUE(S().ints.empty());
  GLuint program = ShaderPayload(r)->glProgram;
  EXPECT_NE(program, 0u);

  // Makes another program current first, so that using u below is a real change of program.
  Res* other = Current("other", 21);
  ShaderUse(r, nullptr, &ds, 0);
  EXPECT_EQ(S().N("linkProgram"), 1);
  EXPECT_EQ(S().ints, std::vector<GLint>{1});  // "integer" counts as int; uGone is skipped
  EXPECT_EQ(S().floats, std::vector<GLfloat>{0.25f});
  EXPECT_EQ(S().program, program);
  EXPECT_EQ(ShaderPayload(r)->initial, nullptr);  // the lines are not kept once sent
  ShaderUse(other, nullptr, &ds, 0);
  ShaderUse(r, nullptr, &ds, 0);
  EXPECT_EQ(S().N("linkProgram"), 1);  // once
  EXPECT_EQ(S().ints.size(), 1u);
  // Linked by the handle's look-up as well, with the current program given back.
  File("h.shader", "Name: h\nVertShader: a.vert\nUniformData: int uTex1 2\n");
  ASSERT_EQ(ShaderLoadProgram(nullptr, "h"), 0);
  // A handle is of use only for a linked program, so the look-up links it. For that the program
  // has to be current for a moment, and the one used before must be current again afterwards.
  int handle = ShaderGetProgramHandle("h");
  EXPECT_EQ(S().N("linkProgram"), 2);
  EXPECT_EQ(S().ints, (std::vector<GLint>{1, 2}));
  EXPECT_EQ(S().program, program);
  EXPECT_GT(handle, 0);
  // Linked ahead of the first use, one program a call: told once, with the current one given back.
  File("w.shader", "Name: w\nVertShader: a.vert\nUniformData: int uTex1 3\n");
  Res* w = nullptr;
  ASSERT_EQ(ShaderLoadProgram(&w, "w"), 0);
  // Returns 1 when it linked something and 0 when there was nothing to do: already linked, or no
  // record.
  EXPECT_EQ(ShaderLinkIfPending(w), 1);
  EXPECT_EQ(S().N("linkProgram"), 3);
  EXPECT_EQ(S().ints, (std::vector<GLint>{1, 2, 3}));
  EXPECT_EQ(S().program, program);
  EXPECT_EQ(ShaderLinkIfPending(w), 0);
  EXPECT_EQ(ShaderLinkIfPending(r), 0);
  EXPECT_EQ(ShaderLinkIfPending(nullptr), 0);
  EXPECT_EQ(S().N("linkProgram"), 3);
}

// One way for a load to fail, with the code it must return and the number of sources that stay
// loaded because they were compiled before the fault was met.
struct Fault {
  const char* name;
  std::string description;  // of "f.shader"; empty: none
  int code;
  int keptSources;          // shader records left loaded
};

// Covers faults met while loading, then one met at the first use, then names that are refused
// before a file is looked for.
TEST_F(ShaderTest, FailuresReturnTheirCodeLogAndKeepTheSourcesMadeBefore) {
  File("ok.vert", "void main() {}\n");
  File("bad.frag", "#error no\n");
  // uA has a location, so the uniform rows below fail for the text of their lines and not for an
  // unknown name.
  S().uniforms = {{"uA", 1}};
  const std::string ok = "Name: f\nVertShader: ok.vert\n";
  // The row without a name has a blank before the key, so a key counts only at the start of its
  // line. The path rows name files that exist or could, and are refused for the form of the name
  // alone, before any source is compiled.
  const Fault cases[] = {
      {"no description", "", Q7_ERR_OPEN, 0},
      {"no Name: line", " Name: f\nVertShader: ok.vert\n", SHADER_ERR_NO_NAME, 0},
      {"missing source", "Name: f\nVertShader: ok.vert\nFragShader: none.frag\n", Q7_ERR_OPEN, 1},
      {"compile failure", ok + "FragShader: bad.frag\n", SHADER_ERR_BUILD, 1},
      {"vec2 uniform", ok + "UniformData: vec2 uA 1\n", SHADER_ERR_BUILD, 1},
      {"uniform word missing", ok + "UniformData: int uA\n", SHADER_ERR_BUILD, 1},
      {"attribute index missing", ok + "VertData: aX\n", SHADER_ERR_BUILD, 1},
      {"absolute source", "Name: f\nVertShader: /q7/ordwyndata/eshaders/ok.vert\n",
       SHADER_ERR_BAD_NAME, 0},
      {"source above the folder", "Name: f\nVertShader: ../eshaders/ok.vert\n",
       SHADER_ERR_BAD_NAME, 0},
      {"inner ..", "Name: f\nFragShader: x/../../ok.vert\n", SHADER_ERR_BAD_NAME, 0},
  };
  for (const Fault& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts with an empty tree, so the number of sources belongs to that row alone.
    ResFreeAll();
    ASSERT_EQ(ResInit(), 0);
    std::string path = root.path() + "/q7/ordwyndata/eshaders/f.shader";
    // Removes the description of the row before, so that a row with an empty text really has no
    // file.
    remove(path.c_str());
    if (!c.description.empty()) File("f.shader", c.description);
    // A marker that is no real record: a failed load must leave the caller's variable as it was.
    Res* out = reinterpret_cast<Res*>(1);
    EXPECT_EQ(ShaderLoadProgram(&out, "f"), c.code);
    EXPECT_EQ(out, reinterpret_cast<Res*>(1));
    EXPECT_EQ(Sources(), c.keptSources);
    EXPECT_EQ(ResFind(nullptr, "f", RES_SHADERPROGRAM, nullptr), nullptr);
    std::string line = "Failed to load shader: f (ec=" + std::to_string(c.code) + ", shdr=";
    EXPECT_NE(Log().find(line), std::string::npos);
  }
  // A link failure at the first use is told as a load failure and deletes the program object;
  // the record stays, as a fixed-pipeline program that still runs its callbacks.
  File("f.shader", "Name: f\nVertShader: ok.vert\nUniformData: int uA 1\n");
  S().failLink = true;
  // Rows above may have deleted programs of their own; only the one from the link failure is to be
  // seen below.
  S().deletedPrograms.clear();
  Res* f = nullptr;
  ASSERT_EQ(ShaderLoadProgram(&f, "f"), 0);
  // Kept now, because the failed link sets the field to 0.
  GLuint made = ShaderPayload(f)->glProgram;
  ShaderUse(f, nullptr, nullptr, 0);
  EXPECT_EQ(S().deletedPrograms, std::set<GLuint>{made});
  EXPECT_EQ(ShaderPayload(f)->glProgram, 0u);
  EXPECT_EQ(S().program, 0u);
  EXPECT_TRUE(S().ints.empty());
  EXPECT_NE(Log().find("Failed to load shader: f (ec=" + std::to_string(SHADER_ERR_BUILD) +
                       ", shdr=0, prgm=" + std::to_string(made) + ")"),
            std::string::npos);
  // Unbinding first makes the second use a change of program again, which is where a pending link
  // would run.
  ShaderUse(nullptr, nullptr, nullptr, 0);
  ShaderUse(f, nullptr, nullptr, 0);
  EXPECT_EQ(S().N("linkProgram"), 1);  // not tried again
  S().failLink = false;
  // Program names are plain names of the folder.
  for (const char* name : {"../f", "x/f", "..", ""})
    EXPECT_EQ(ShaderLoadProgram(nullptr, name), SHADER_ERR_BAD_NAME) << name;
}

// Only two programs of the list have a description here. The others fail to load, yet the call
// returns 0 and their slots stay null.
TEST_F(ShaderTest, InitAllLoadsTheListAndGoesOnPastFailures) {
  File("a.vert", "void main() {}\n");
  File("shader0.shader", "Name: shader0\nVertShader: a.vert\n");
  File("shader105.shader", "Name: shader105\nDescr: Color Correction\nVertShader: a.vert\n");
  ShaderBuildPrelude();
  ASSERT_EQ(ShaderInitAll(), 0);
  EXPECT_NE(ShaderSlotProgram(SHADER_ROW_0), nullptr);
  EXPECT_NE(ShaderSlotProgram(SHADER_ROW_105), nullptr);
  EXPECT_EQ(ShaderSlotProgram(SHADER_ROW_S), nullptr);
  Res* group = ResFind(nullptr, kShaderProgramGroup, RES_GROUP, nullptr);
  ASSERT_NE(group, nullptr);
  // The loaded programs are children of one group record.
  EXPECT_EQ(ObjGetParent(&ShaderSlotProgram(SHADER_ROW_0)->lnk), &group->lnk);
  GLuint cc = ShaderPayload(ShaderSlotProgram(SHADER_ROW_105))->glProgram;
  // The handle is the GL program's own number, and -1 stands for a program that is not loaded.
  EXPECT_EQ(ShaderGetProgramHandle("shader105"), int(cc));
  EXPECT_EQ(ShaderGetProgramHandle("shader1"), -1);
  // Both programs name a.vert, which is loaded once.
  EXPECT_EQ(Sources(), 1);
}

// ---- Uniforms and their caches ------------------------------------------------------------------

TEST_F(ShaderTest, AnUnchangedSingleValueIsSentOncePerProgram) {
  // The counts below follow from one cache record per uniform and program, which holds the
  // location and the last value sent.
  S().uniforms = {{"uA", 5}, {"uB", 6}};
  Res* one = Current("one", 11);
  ShaderSetUniformF("uA", 0.5f);
  ShaderSetUniformF("uA", 0.5f);
  EXPECT_EQ(S().N("uniform1fv"), 1);
  // The second call found the location in the cache record and did not ask GL for it.
  EXPECT_EQ(S().N("getUniformLocation"), 1);
  ShaderSetUniformF("uA", 0.75f);
  EXPECT_EQ(S().N("uniform1fv"), 2);
  Res* two = Current("two", 12);
  // 0.75 is the value last sent, but to the other program. Uniform values belong to a program, so
  // this one has to get it too.
  ShaderSetUniformF("uA", 0.75f);  // a cache record of its own
  EXPECT_EQ(S().N("uniform1fv"), 3);
  EXPECT_EQ(S().N("getUniformLocation"), 2);
  ShaderSetUniformI("uB", 3);
  ShaderSetUniformI("uB", 3);
  EXPECT_EQ(S().N("uniform1iv"), 1);
  // Arrays are sent every time: the word compared is their address.
  float v[4] = {};
  ShaderUniform arr = {"uA", SHADER_FLOAT, 4, reinterpret_cast<intptr_t>(v)};
  EXPECT_EQ(ShaderSetUniform(&arr), 0);
  EXPECT_EQ(ShaderSetUniform(&arr), 0);
  // Three single values so far and two arrays.
  EXPECT_EQ(S().N("uniform1fv"), 5);
  EXPECT_EQ(S().lastCount, 4);
  // The caches hang under their programs.
  EXPECT_EQ(ResKids(one)->next->next, ResKids(one));  // one record: uA
  // The children form a ring that runs through the list's head, so the first child is the head's
  // next, and a list with one child is back at the head after two steps.
  EXPECT_EQ(ResType(reinterpret_cast<Res*>(ResKids(two)->next)), int(RES_UDATA));
}

TEST_F(ShaderTest, UniformFailures) {
  S().uniforms = {{"uA", 5}};
  // This setter returns nothing, so the count of calls below is what shows that it did nothing.
  ShaderSetUniformF("uA", 1);  // no current program: nothing reaches GL
  ShaderUniform u = {"uA", SHADER_FLOAT, 1, ShaderFloatWord(1)};
  EXPECT_EQ(ShaderSetUniform(&u), SHADER_ERR_NO_PROGRAM);
  EXPECT_EQ(S().calls.size(), 0u);
  Res* group = nullptr;
  ASSERT_EQ(ResAlloc(&group, RES_GROUP, sizeof(Res), RESA_KIDS, "g"), 0);
  // A record can be current without being a program, so the setters have to check its type as well
  // as whether there is one.
  ShaderUse(group, nullptr, nullptr, 0);  // a record that is no program
  EXPECT_EQ(ShaderSetUniform(&u), SHADER_ERR_NO_PROGRAM);
  Current("p", 3);
  EXPECT_EQ(ShaderSetUniform(nullptr), SHADER_ERR_NO_PROGRAM);
  ShaderUniform missing = {"uMissing", SHADER_FLOAT, 1, 0};
  int before = S().N("getUniformLocation");
  // A cache record is made only once a location is found. A missing name is therefore looked up
  // again on each call, two calls here.
  EXPECT_EQ(ShaderSetUniform(&missing), SHADER_ERR_NO_UNIFORM);
  EXPECT_EQ(ShaderSetUniform(&missing), SHADER_ERR_NO_UNIFORM);  // asked again: nothing cached
  EXPECT_EQ(S().N("getUniformLocation"), before + 2);
  // Type 10 is not one the setter knows. The name is looked up before the type is checked, which
  // is why a record exists even though nothing was sent.
  ShaderUniform bad = {"uA", 10, 1, 0};
  EXPECT_EQ(ShaderSetUniform(&bad), SHADER_ERR_TYPE);
  EXPECT_NE(ResKids(ShaderCurrent())->next, ResKids(ShaderCurrent()));  // its record was made
  // Setters by location and by program need no current program.
  ShaderResetCurrent();
  const float f[4] = {1, 2, 3, 4};
  // Of the three calls only the first sends: a location of -1 and a count of 5 are both ignored.
  // The same holds for the two calls by program, where uMissing has no location.
  ShaderUniformFAt(2, f, 3);
  ShaderUniformFAt(-1, f, 3);
  ShaderUniformFAt(2, f, 5);
  ShaderProgramUniformF("uA", 9, f, 1);
  ShaderProgramUniformF("uMissing", 9, f, 1);
  EXPECT_EQ(S().N("uniform3f"), 1);
  EXPECT_EQ(S().N("uniform1f"), 1);
}

TEST_F(ShaderTest, KernelsAndTheirOffsets) {
  S().uniforms = {{"uOffsets", 1}, {"uCount", 2}, {"uKernel", 3}};
  Current("blur", 4);
  // The limit is 64 taps. 9 by 8 is 72 and is refused before any look-up; 8 by 8 fits exactly.
  EXPECT_EQ(ShaderSetKernelOffsets(9, 8, 64, 64), SHADER_ERR_KERNEL);
  EXPECT_EQ(ShaderSetGaussKernel(9, 8, 1), SHADER_ERR_KERNEL);
  EXPECT_EQ(S().N("getUniformLocation"), 0);
  EXPECT_EQ(ShaderSetKernelOffsets(8, 8, 64, 64), 0);
  EXPECT_EQ(S().ints.back(), 64);
  EXPECT_EQ(ShaderSetGaussKernel(8, 8, 2), 0);
  EXPECT_EQ(S().lastCount, 64);

  float pairs[2 * 6];
  // Each pair is (column - 3 / 2) / 4 and (row - 2 / 2) / 8 with whole-number halves. Columns give
  // -0.25, 0 and 0.25; the two rows give -0.125 and 0, so an even count is not centred.
  ShaderKernelOffsets(3, 2, 4, 8, pairs);
  const float want[12] = {-0.25f, -0.125f, 0, -0.125f, 0.25f, -0.125f, -0.25f, 0, 0, 0, 0.25f, 0};
  for (int i = 0; i < 12; i++) EXPECT_FLOAT_EQ(pairs[i], want[i]) << i;

  float w[7];
  ShaderGaussWeights(1, 7, 1.5f, w);  // one column: the weights vary by row alone
  // The weights are scaled to add up to 1, so a blur keeps the brightness.
  EXPECT_NEAR(std::accumulate(w, w + 7, 0.0f), 1.0f, 1e-6);
  EXPECT_FLOAT_EQ(w[0], w[6]);
  EXPECT_GT(w[3], w[2]);
  // The centre is at distance 0 and its neighbour at 1, so their ratio is exp(1 / (2 * 2.25)),
  // about 1.249. Scaling does not change a ratio.
  EXPECT_FLOAT_EQ(w[3] / w[2], std::exp(1 / (2 * 1.5f * 1.5f)));
  ShaderGaussWeights(5, 1, 1.0f, w);
  EXPECT_NEAR(std::accumulate(w, w + 5, 0.0f), 1.0f, 1e-6);
  ShaderGaussWeights(3, 1, 0.0f, w);  // no spread: the centre tap alone
  EXPECT_EQ(w[0], 0);
  EXPECT_EQ(w[1], 1);
  EXPECT_EQ(w[2], 0);
}

// ---- Callbacks and their caches -----------------------------------------------------------------

ObjDisp MakeDisp(uint32_t flags = 0, uint8_t lightGroup = 0) {
  // Everything starts as zero. The type and the subtype are what the callbacks check; with another
  // subtype, such as a camera, they return -1.
  ObjDisp d = {};
  d.h.o.lnk.type = N2_OBJ;
  d.h.o.lnk.sub = OBJ_DISP;
  d.dispFlags = flags;
  d.lightGroup = lightGroup;
  return d;
}

TEST_F(ShaderTest, ShadowIntensityIsSentOnAChangeOfValueOrProgram) {
  S().uniforms = {{"uShadIntensity", 1}};
  Res* p = Current("p", 1);
  // An object that receives shadows gets an intensity of 0.5, and one with the flag gets 1.
  ObjDisp plain = MakeDisp(), noRecv = MakeDisp(SHADER_DISP_NO_SHADOW_RECEIVE);
  Obj* a = &plain.h.o;
  Obj* b = &noRecv.h.o;
  EXPECT_EQ(ShaderUniformShadow(p, a, &ds, 0), 0);
  EXPECT_EQ(ShaderUniformShadow(p, a, &ds, 0), 0);
  EXPECT_EQ(ShaderUniformShadow(p, b, &ds, 0), 0);
  // Three calls but two values: the second call repeated the first one's value for the same
  // program.
  EXPECT_EQ(S().floats, (std::vector<GLfloat>{0.5f, 1.0f}));
  Res* q = Current("q", 2);
  ShaderUniformShadow(q, b, &ds, 0);  // another program: sent again
  EXPECT_EQ(S().floats.size(), 3u);
  EXPECT_EQ(ShaderUniformShadow(q, nullptr, &ds, 0), -1);
  Obj other = {};
  other.lnk.type = N2_OBJ;
  other.lnk.sub = OBJ_CAM;
  EXPECT_EQ(ShaderUniformShadow(q, &other, &ds, 0), -1);
}

// A program record freed by the tree while current would otherwise be unbound through freed
// memory by the next ShaderUse (the sanitizer build sees it).
TEST_F(ShaderTest, AReleasedProgramIsForgottenByTheCurrentProgramCachesAndLoadList) {
  ResFixupInstall();
  // Static because the hook is a plain function pointer, so its lambda cannot capture a local. It
  // keeps its contents between runs and is cleared for that reason.
  static std::vector<uint32_t> deleted;
  deleted.clear();
  const ResGlHooks gl = {.deleteProgram = [](uint32_t name) { deleted.push_back(name); }};
  ResSetGlHooks(&gl);
  S().uniforms = {{"uShadIntensity", 1}};
  Res* p = Current("shader3", 7);
  // Set by hand, since the program was not loaded through the load list, so that the release has a
  // slot to clear.
  ShaderLoadSlots()[SHADER_ROW_3].program = p;
  ObjDisp plain = MakeDisp();
  // This call and the next one make the callbacks' caches remember the program that is about to be
  // freed.
  ShaderUniformShadow(p, &plain.h.o, &ds, 0);
  ShaderSetLightCounts(p, nullptr, &ds, 0);
  // Marking alone does not free the record; the flush does, and the release hook runs with it.
  ResMarkUnload(p);
  ResFlushUnloaded();
  EXPECT_EQ(deleted, (std::vector<uint32_t>{7}));
  EXPECT_EQ(ShaderCurrent(), nullptr);
  EXPECT_EQ(ShaderSlotProgram(SHADER_ROW_3), nullptr);
  ShaderUse(nullptr, nullptr, &ds, 0);
  EXPECT_EQ(S().N("disableClientState"), 3 + 8);  // every array once: nothing was unbound
  // A new record, wherever it lies, is served afresh.
  Res* q = Current("shader3", 8);
  // The new record may get the freed one's address. A cache that still held that address would
  // take the value as already sent, and the second 0.5 below would be missing.
  ShaderUniformShadow(q, &plain.h.o, &ds, 0);
  ShaderSetLightCounts(q, nullptr, &ds, 0);
  EXPECT_EQ(S().floats, (std::vector<GLfloat>{0.5f, 0.5f}));
  // The hooks are a local of this test, so the pointer to them has to be taken back before it
  // returns.
  ResSetGlHooks(nullptr);
  ResSetHooks(nullptr);
}

TEST_F(ShaderTest, LightCountsAreSentOnlyWhenTheyChange) {
  S().uniforms = {{"uActiveDirLights", 1}, {"uActivePointLights", 2}, {"uActiveSpotLights", 3},
                  {"uShadIntensity", 4}};
  Res* p = Current("lit", 1);
  // No object has group -1, so the first object counts as a change of group.
  ds.lightGroup = -1;
  ObjDisp d = MakeDisp(0, 5);
  ShaderUniformLights(p, &d.h.o, &ds, 0);  // a new light group (an empty one): counts sent
  EXPECT_EQ(S().ints, (std::vector<GLint>{0, 0, 0}));
  EXPECT_EQ(ds.lightGroup, 5);
  ds.lightKind[0] = DRAW_LIGHT_DIRECTIONAL;
  ds.lightKind[2] = DRAW_LIGHT_POINT;
  ds.lightKind[3] = DRAW_LIGHT_POINT;
  // The group decides whether anything is counted: the light kinds were changed above, but they
  // are not looked at while the group stays the same.
  ShaderUniformLights(p, &d.h.o, &ds, 0);  // same group: nothing
  EXPECT_EQ(S().N("uniform1iv"), 3);
  ShaderSetLightCounts(p, &d.h.o, &ds, 0);
  // One directional and two point lights. The spot count is still 0 and is not sent, so the total
  // goes from 3 to 5.
  EXPECT_EQ(std::vector<GLint>(S().ints.end() - 2, S().ints.end()), (std::vector<GLint>{1, 2}));
  EXPECT_EQ(S().N("uniform1iv"), 5);
  ds.lightKind[6] = DRAW_LIGHT_SPOT;
  ShaderSetLightCounts(p, &d.h.o, &ds, 0);
  EXPECT_EQ(S().ints.back(), 1);
  EXPECT_EQ(S().N("uniform1iv"), 6);  // only the spot count changed
  Res* q = Current("lit2", 2);
  ShaderSetLightCounts(q, &d.h.o, &ds, 0);  // another program: all three again
  // Values 1, 2 and 1 go to the new program, three more calls after the six.
  EXPECT_EQ(S().N("uniform1iv"), 9);
  ShaderSetLightCounts(q, &d.h.o, nullptr, 0);  // no draw state: zeros
  EXPECT_EQ(std::vector<GLint>(S().ints.end() - 3, S().ints.end()), (std::vector<GLint>{0, 0, 0}));

  // An object with lights of its own: applied and counted, released after the draw.
  ObjDisp own = MakeDisp(SHADER_DISP_OWN_LIGHTS, 5);
  ds.lightKind[7] = DRAW_LIGHT_SPOT;
  ds.lightOwner[7] = DRAW_OWNER_OBJECT;
  // Bit 7 stands for slot 7, the slot given to the object just above.
  ds.lightMask = 0x80;
  int sent = S().N("uniform1iv");
  ShaderAfterDrawLights(q, &own.h.o, &ds, 0);
  // The object's slot is freed and its mask bit cleared, and the frame's own lights stay: slot 0
  // directional, slots 2 and 3 point, slot 6 spot.
  EXPECT_EQ(ds.lightKind[7], 0);
  EXPECT_EQ(ds.lightMask, 0u);
  EXPECT_EQ(S().N("uniform1iv"), sent + 3);  // 1, 2, 1 after 0, 0, 0
  ShaderAfterDrawLights(q, &d.h.o, &ds, 0);  // no lights of its own: nothing
  EXPECT_EQ(S().N("uniform1iv"), sent + 3);
}

TEST_F(ShaderTest, GlowUniformsFollowTheObjectsGlowAndTheScales) {
  S().uniforms = {{"uGlowThreshold", 1}, {"uGlowRamp", 2}};
  Res* p = Current("glow", 1);
  ObjDisp d = MakeDisp();
  EXPECT_EQ(ShaderUniformGlow(p, &d.h.o, &ds, 0), 0);
  // An object without glow gets 0 for both uniforms.
  EXPECT_EQ(S().floats, (std::vector<GLfloat>{0, 0}));
  // The fifth colour value is the object's glow; 2 gives a threshold of 1.5 and a ramp of 2.
  d.rd.colour[4] = 2;
  ShaderUniformGlow(p, &d.h.o, &ds, 0);
  EXPECT_FLOAT_EQ(S().floats[2], 1.5f);
  EXPECT_FLOAT_EQ(S().floats[3], 2.0f);
  EXPECT_EQ(ShaderUniformGlow(p, nullptr, &ds, 0), -1);
}

TEST_F(ShaderTest, ShadowSwitchOfTheUnusedCallbacks) {
  S().uniforms = {{"uShadOn", 1}, {"uShadIntensity", 2}, {"uActiveDirLights", 3}};
  Res* p = Current("p", 1);
  ObjDisp d = MakeDisp();
  ShaderUniformShadowOn(p, &d.h.o, &ds, 0);
  ShaderUniformShadowOn(p, &d.h.o, &ds, 0);
  ShaderUniformShadowOn(p, nullptr, &ds, 0);
  // The repeated call sends nothing, and a null object switches the shadow off with 0.
  EXPECT_EQ(S().floats, (std::vector<GLfloat>{1, 0}));
  ShaderUniformCountsShadowOn(p, &d.h.o, &ds, 0);
  EXPECT_EQ(S().floats, (std::vector<GLfloat>{1, 0, 1, 0.5f}));
  // Of the light counts only the directional one has a location here, so a single 0 is sent.
  EXPECT_EQ(S().ints, std::vector<GLint>{0});
}

// ---- Vertex arrays and the bind callbacks -------------------------------------------------

TEST_F(ShaderTest, ArraysFollowTheMaskAndLeaveUnitZeroClientActive) {
  // A mask of 0 without a draw state means every array. With a draw state, as further down, it
  // means the arrays that the state has on.
  DrawDisableArrays(0, nullptr);  // every one of the 19
  EXPECT_EQ(S().N("disableClientState"), 3 + 8);
  EXPECT_EQ(S().N("disableVertexAttribArray"), 8);
  EXPECT_EQ(S().clientActive, GLenum(GL_TEXTURE0));
  // The first three calls turn off the plain client arrays, so index 3 is the first of the generic
  // attributes.
  EXPECT_EQ(S().order[3], "disableAttrib 0");  // generic attributes before texture coordinates
  EXPECT_EQ(S().order.back(), "disable " + std::to_string(GL_TEXTURE_COORD_ARRAY) + "@" +
                                  std::to_string(GL_TEXTURE0 + 7));
  DrawEnableArrays(0x10, &ds);
  EXPECT_EQ(S().order.back(), "enable " + std::to_string(GL_TEXTURE_COORD_ARRAY) + "@" +
                                  std::to_string(GL_TEXTURE1));
  EXPECT_EQ(S().clientActive, GLenum(GL_TEXTURE0));
  DrawDisableArrays(0xB, &ds);
  // Bits that were not on may be in the mask; only 0x10, which it leaves out, stays on.
  EXPECT_EQ(ds.arrays, 0x10);
  DrawEnableArrays(0x1800F, &ds);
  S().order.clear();
  DrawDisableArrays(0, &ds);  // what the draw state has on
  EXPECT_EQ(ds.arrays, 0);
  // 0x10 and 0x1800F together make 0x1801F: three plain arrays, two texture units and two generic
  // attributes, so seven calls.
  EXPECT_EQ(S().order.size(), 3u + 2 + 2);
}

// Each row's bind enables its arrays and shade model, and its unbind takes away all it enabled.
TEST_F(ShaderTest, EveryRowBindsItsArraysAndUnbindsThemAgain) {
  // KEEP is 0, which is neither shade model. The field is set to it before each bind, so finding
  // it afterwards means that the callback did not touch the shade model.
  constexpr GLenum F = GL_FLAT, M = GL_SMOOTH, KEEP = 0;
  // In the order of the definition table. Bits 15 and 16, 0x18000 together, are the two skinning
  // attributes and occur in the rows of the _sk programs.
  const struct {
    int32_t arrays;
    GLenum shade;
  } rows[SHADER_PROGRAMS] = {
      {0x1, F},      {0x18001, F},  {0x3, M},      {0x18003, M},  {0xB, M},      {0x1800B, M},
      {0xB, M},      {0x1800B, M},  {0x1B, M},     {0x1801B, M},  {0xF, M},      {0x1800F, M},
      {0xF, M},      {0x1800F, M},  {0x100F, M},   {0x1900F, M},  {0x100F, M},   {0x1900F, M},
      {0xB, M},      {0xB, KEEP},   {0x100F, M},   {0xB, M},      {0xB, M},      {0xB, M},
      {0xB, M},      {0xB, M},      {0x5, M},      {0x18005, M},  {0xB, M},      {0xB, M},
      {0x3, M},      {0xB, M},      {0xB, M},      {0xB, M},      {0xB, M},      {0xF, M},
      {0xF, M},
  };
  for (int i = 0; i < SHADER_PROGRAMS; i++) {
    const char* name = ShaderProgramDefs()[i].name;
    SCOPED_TRACE(name);
    Res* r = nullptr;
    ASSERT_EQ(ShaderAddProgram(&r, name, "", GLuint(100 + i)), 0);
    // Starts from nothing, so that what is on afterwards comes from this row's bind alone.
    ds.arrays = 0;
    S().shade = KEEP;
    ShaderUse(r, nullptr, &ds, 0);
    EXPECT_EQ(S().program, GLuint(100 + i));
    EXPECT_EQ(ds.arrays, rows[i].arrays);
    EXPECT_EQ(S().shade, rows[i].shade);
    EXPECT_EQ(S().clientActive, GLenum(GL_TEXTURE0));
    // The callback is called directly because ShaderUse without a program turns every array off
    // and would hide a bit that the unbind forgot.
    ShaderPayload(r)->unbind(r, nullptr, &ds, 0);
    EXPECT_EQ(ds.arrays, 0);
    // Forgets the program without unbinding it, so that the next ShaderUse does not run the same
    // unbind again.
    ShaderResetCurrent();
  }
}

TEST_F(ShaderTest, BindCallbacksSetArraysShadeAndTheirEffectState) {
  S().uniforms = {{"uTime", 1}, {"uInBlack", 2}, {"uInRangeInv", 3}};
  Res* sk = nullptr;
  ASSERT_EQ(ShaderAddProgram(&sk, "shader106_sk", "", 5), 0);
  ShaderUse(sk, nullptr, &ds, 0);
  EXPECT_EQ(ds.arrays, 0x18005);
  // One call for each of the two bits in 0x18000; the other two bits, 0x5, are client arrays.
  EXPECT_EQ(S().N("enableVertexAttribArray"), 2);
  Res* plain = nullptr;
  ASSERT_EQ(ShaderAddProgram(&plain, "shader106", "", 6), 0);
  ShaderUse(plain, nullptr, &ds, 0);  // the unbind of shader106_sk took 0x18005 away
  EXPECT_EQ(ds.arrays, 0x5);
  // The bind sets the group to -1, so the next object's group counts as a change and its lights
  // are applied anew.
  EXPECT_EQ(ds.lightGroup, -1);
  // Still 2: shader106 has no skinning attributes to enable.
  EXPECT_EQ(S().N("enableVertexAttribArray"), 2);

  GameClockMs = 100000;
  Res* water = nullptr;
  ASSERT_EQ(ShaderAddProgram(&water, "shader101", "", 7), 0);
  ShaderUse(water, nullptr, &ds, 0);
  EXPECT_EQ(ds.arrays, 0x100F);
  EXPECT_EQ(S().floats.back(), 0.5f);
  // The clock is a global, so it is put back for the tests that follow.
  GameClockMs = 0;

  // Equal black and white levels: a steep step, never a division by zero.
  ShaderGetInputs()->inBlack = ShaderGetInputs()->inWhite = 0.5f;
  Res* cc = nullptr;
  ASSERT_EQ(ShaderAddProgram(&cc, "shader105", "", 8), 0);
  ShaderUse(cc, nullptr, &ds, 0);
  EXPECT_EQ(ds.arrays, 0xB);
  EXPECT_TRUE(std::isfinite(S().floats.back()));
  // The range is kept to at least one 8-bit level, 1 / 255, so the inverse is at most 255.
  EXPECT_FLOAT_EQ(S().floats.back(), 255.0f);
  EXPECT_FLOAT_EQ(ShaderInRangeInv(0.1f, 0.9f), 1.25f);
  // A range of -0.000001 is widened to -1 / 255 and keeps its sign, so levels given in reverse
  // order stay reversed.
  EXPECT_FLOAT_EQ(ShaderInRangeInv(0.6f, 0.6f - 1e-6f), -255.0f);

  // Without a program every array goes, and the draw state says so.
  ShaderUse(nullptr, nullptr, &ds, 0);
  EXPECT_EQ(ds.arrays, 0);
  EXPECT_EQ(ShaderCurrent(), nullptr);
  EXPECT_EQ(S().program, 0u);
  // ShaderUseNone reaches GL even when no program is current.
  int uses = S().N("useProgram");
  ShaderUseNone();
  EXPECT_EQ(S().N("useProgram"), uses + 1);
}

}  // namespace
