// The 37 shader programs of the data tree under Xvfb and Mesa: each compiles and links from its
// enciphered description and sources, and each is drawn onto a quad by a draw of the test's own
// (the arrays its bind callback enables, pointed here) and read back against the colour its
// sources promise, with a small tolerance.
#include <gtest/gtest.h>
// After gtest: Xlib defines macros (None, Bool) that clash with its templates.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <X11/Xlib.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cmdlang/res.h"
#include "core/core.h"
#include "core/cryptstream.h"
#include "core/mem.h"
#include "cmdlang/res_load.h"
#include "cmdlang/resp.h"
#include "core/proc.h"
#include "objects/obj.h"
#include "objects/sm.h"
#include "render/draw.h"
#include "render/draw_state.h"
#include "render/render_hooks.h"
#include "render/res_fixup.h"
#include "render/shader.h"
#include "render/shader_gl.h"
#include "gl_window.h"
#include "support/testroot.h"

namespace {

// The sampled pixels are fractions of this size. In the skinned cases kWidth * 5 / 8 is column 40
// and kWidth / 8 is column 8. The kernel helpers take the same width and height.
constexpr int kWidth = 64, kHeight = 64;
constexpr int kTolerance = 4;  // 8-bit levels

using Rgb = std::array<float, 3>;

// One interleaved vertex. Point() hands GL the address of each member in the first element with
// sizeof(Vertex) as the stride, so members may change order freely, but an array's length must
// agree with the component count given there.
struct Vertex {
  float pos[3];
  float colour[4];
  float normal[3];
  float uv0[2];
  float uv1[2];
  float tangent[4];
  float joints[4];
  float weights[4];
};

// A temporary root whose data folders are links to the built data tree's: the programs are read
// from there, and the log lines of the loads land in the temporary folder.
class DataRoot {
 public:
  // The entries are linked one by one and the folder itself is a real one, so a file created
  // directly in it stays in the temporary root and does not reach the built data tree.
  DataRoot() {
    namespace fs = std::filesystem;
    fs::path data = fs::path(QUENDLE_TEST_DATA_ROOT) / "q7" / "ordwyndata";
    fs::path mine = fs::path(root_.path()) / "q7" / "ordwyndata";
    fs::create_directories(mine);
    for (const auto& entry : fs::directory_iterator(data))
      fs::create_symlink(entry.path(), mine / entry.path().filename());
  }

 private:
  qtest::TempRoot root_;
};

class ShaderGlTest : public ::testing::Test {
 public:
  // Declared first, so it is constructed before every other member and destroyed after all of
  // them.
  qtest::XLock xlock;
  DataRoot data;
  DrawState ds = {};
  // Names made by Texture() that TearDown still has to delete.
  std::vector<GLuint> textures;

  void SetUp() override {
    // The check comes before the window calls. Without a display the rest of SetUp is left out and
    // the test counts as skipped, not failed.
    if (!qtest::GlDisplayUp()) GTEST_SKIP() << "no X display (run the tests under Xvfb)";
    qtest::GlPinDriver();
    // Zeroed before FbInit and WndInit run, so that each test starts them from the same state.
    memset(SysGetState(), 0, sizeof(SysState));
    FbInit();
    WndInit();
    ASSERT_EQ(WndOpen(kWidth, kHeight, 0), 0);
    ASSERT_EQ(ResInit(), 0);
    RenderInstallHooks();  // the program loads reach the renderer as DrawInit hands them
    ShaderSetGl(nullptr);
    ShaderResetCurrent();
    ShaderResetCaches();
    ResetGl();
  }
  void TearDown() override {
    // Unbinding runs through the current program's record, so it has to come before ResFreeAll
    // frees the records.
    ShaderUse(nullptr, nullptr, nullptr, 0);
    if (!textures.empty()) glDeleteTextures(GLsizei(textures.size()), textures.data());
    ResFreeAll();
    ShaderResetCurrent();
    // The hooks are set process-wide by SetUp or by a test. They are cleared here so that the next
    // test does not run with them.
    ObjSetHooks(nullptr);
    respSetHooks(nullptr);
    ResSetHooks(nullptr);
  }

  // What the frame's default state would leave: no depth test, white material, no fog in reach.
  static void ResetGl() {
    // Called by SetUp and again before each drawn case, because a case changes lights, blending
    // and the colour buffer, and the next one must not inherit them.
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // With an identity modelview, x and y from -1 to 1 cover the window exactly. The quads lie at
    // z = -2, which is inside the near and far distances of 0.5 and 10.
    glOrtho(-1, 1, -1, 1, 0.5, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    const float white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 1};
    // A white material passes light through unscaled, so the expected colours need only the
    // light's own numbers.
    glMaterialfv(GL_FRONT, GL_DIFFUSE, white);
    glMaterialfv(GL_FRONT, GL_AMBIENT, white);
    glMaterialfv(GL_FRONT, GL_SPECULAR, white);
    glMaterialf(GL_FRONT, GL_SHININESS, 32);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    // Linear fog gives (end - distance) / (end - start). At the quad's distance of 2 that is (110
    // - 2) / 10 = 10.8, clamped to 1, which means no fog colour at all.
    glFogf(GL_FOG_START, 100);
    glFogf(GL_FOG_END, 110);
    glFogfv(GL_FOG_COLOR, black);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }

  // Makes a texture, leaves it bound to the given unit and notes its name for TearDown. The
  // default is a single texel, so whatever coordinates a shader works out, it reads the same
  // colour. The vector must hold w * h * 4 bytes.
  GLuint Texture(int unit, std::vector<uint8_t> rgba, int w = 1, int h = 1) {
    GLuint t = 0;
    glGenTextures(1, &t);
    textures.push_back(t);
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, t);
    // The default minifying filter wants mipmaps. With only level 0 uploaded the texture would be
    // incomplete, so a filter without mipmaps has to be set.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // Unit 0 is made active again because later texture calls act on whichever unit is active.
    glActiveTexture(GL_TEXTURE0);
    return t;
  }

  // A quad over x in [x0, x1] and all of y at eye depth 2, every array of a vertex pointed.
  static std::vector<Vertex> Quad(float x0, float x1, const float* colour, const float* normal) {
    std::vector<Vertex> v;
    // Two counter-clockwise triangles, which make the six vertices that glDrawArrays is asked for.
    const float corners[6][2] = {{x0, -1}, {x1, -1}, {x1, 1}, {x0, -1}, {x1, 1}, {x0, 1}};
    for (const auto& c : corners) {
      Vertex a = {};
      a.pos[0] = c[0], a.pos[1] = c[1], a.pos[2] = -2;
      memcpy(a.colour, colour, sizeof(a.colour));
      memcpy(a.normal, normal, sizeof(a.normal));
      // The coordinates run from 0 to 1 over the quad whatever its width. For the half quad from
      // -1 to 0, the corner at x = 0 gets (0 + 1) / 1 = 1.
      a.uv0[0] = a.uv1[0] = (c[0] - x0) / (x1 - x0);
      a.uv0[1] = a.uv1[1] = (c[1] + 1) / 2;
      a.tangent[0] = 1, a.tangent[3] = 1;
      // Full weight on the first joint entry. Its index is 0 because the vertex was zeroed, so a
      // skinned quad moves by the first matrix of uSkelMats.
      a.weights[0] = 1;
      v.push_back(a);
    }
    return v;
  }

  // Sets the pointers and enables nothing; enabling is left to the bind callback under test. GL
  // reads the vector's memory when it draws, so the vector must stay alive and unchanged until
  // then. No array buffer may be bound, or the addresses would be taken as offsets into it.
  static void Point(const std::vector<Vertex>& v) {
    const int s = sizeof(Vertex);
    glVertexPointer(3, GL_FLOAT, s, v[0].pos);
    glColorPointer(4, GL_FLOAT, s, v[0].colour);
    glNormalPointer(GL_FLOAT, s, v[0].normal);
    for (int unit = 0; unit < 2; unit++) {
      // glTexCoordPointer applies to the client-active unit, so each unit is selected before its
      // pointer is set, and unit 0 is selected again after the loop.
      glClientActiveTexture(GL_TEXTURE0 + unit);
      glTexCoordPointer(2, GL_FLOAT, s, unit ? v[0].uv1 : v[0].uv0);
    }
    glClientActiveTexture(GL_TEXTURE0);
    glVertexAttribPointer(SHADER_ATTRIB_EXTRA, 4, GL_FLOAT, GL_FALSE, s, v[0].tangent);
    glVertexAttribPointer(SHADER_ATTRIB_JOINTS, 4, GL_FLOAT, GL_FALSE, s, v[0].joints);
    glVertexAttribPointer(SHADER_ATTRIB_WEIGHTS, 4, GL_FLOAT, GL_FALSE, s, v[0].weights);
  }

  // Window coordinates start at the lower left. The bytes begin as zero, so a read that fails
  // gives black. Alpha is dropped.
  static Rgb Pixel(int x, int y) {
    unsigned char p[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
  }
};

// Prints 8-bit levels, the unit of kTolerance. Values are not clamped, so a wanted component above
// 1 shows as more than 255.
std::string Show(const Rgb& c) {
  return "(" + std::to_string(int(std::lround(c[0] * 255))) + ", " +
         std::to_string(int(std::lround(c[1] * 255))) + ", " +
         std::to_string(int(std::lround(c[2] * 255))) + ")";
}

::testing::AssertionResult Near(const Rgb& got, const Rgb& want) {
  for (int i = 0; i < 3; i++) {
    // The wanted value is clamped as the colour buffer clamps what is written to it. For a wanted
    // 0.28, which is 71.4 levels, the levels 68 to 75 pass.
    float w = std::fmin(std::fmax(want[i], 0.0f), 1.0f);
    if (std::fabs(got[i] - w) * 255 > kTolerance)
      return ::testing::AssertionFailure() << "got " << Show(got) << ", want " << Show(want);
  }
  return ::testing::AssertionSuccess();
}

Rgb Mul(const Rgb& a, const Rgb& b) { return {a[0] * b[0], a[1] * b[1], a[2] * b[2]}; }
Rgb Scale(const Rgb& a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
// The weights add up to 1, so a grey keeps its value.
float Luma(const Rgb& c) { return 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2]; }
float Byte(int b) { return b / 255.0f; }

// The compiler's and linker's logs of every source and program, for a failure's message.
std::string BuildLogs() {
  // Reads every description again and compiles each source it names by itself, with the prelude in
  // front. Sources with an empty log are left out of the text.
  std::string out;
  for (int i = 0; i < SHADER_PROGRAMS; i++) {
    std::string path = std::string(kShaderFolder) + "/" + ShaderLoadSlots()[i].name + ".shader";
    char* text = nullptr;
    int len = 0;
    if (FsReadCipherFile(path.c_str(), &text, &len) < 0) {
      out += path + ": cannot be read\n";
      continue;
    }
    // The description is copied so that its buffer can be freed at once; the same pointer then
    // receives each source.
    std::string desc(text);
    MemFree(text);
    size_t at = 0;
    while ((at = desc.find("Shader: ", at)) != std::string::npos) {
      // The search text matches both stage lines, and the four characters before it tell them
      // apart. In "VertShader: a.vert" the match starts at the S, "Vert" stands before it, and the
      // file name starts 8 characters further on.
      bool vert = desc.compare(at - 4, 4, "Vert") == 0;
      size_t end = desc.find('\n', at);
      std::string file = desc.substr(at + 8, end - at - 8);
      // The search goes on from the end of the line. If the last line has no newline, end is npos:
      // the name is then the rest of the text and the next find ends the loop.
      at = end;
      std::string src = std::string(kShaderFolder) + "/" + file;
      if (FsReadCipherFile(src.c_str(), &text, &len) < 0) continue;
      GLuint s = glCreateShader(vert ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
      const char* texts[2] = {ShaderPrelude(), text};
      glShaderSource(s, 2, texts, nullptr);
      glCompileShader(s);
      char log[2048] = {};
      glGetShaderInfoLog(s, sizeof(log), nullptr, log);
      if (log[0]) out += file + ": " + log + "\n";
      glDeleteShader(s);
      MemFree(text);
    }
  }
  return out;
}

// Loading, linking and sharing of sources are checked on the real data. A program that did not
// load is noted and passed over, so one run names every failure.
TEST_F(ShaderGlTest, EveryProgramCompilesAndLinksWithSharedSources) {
  ASSERT_EQ(ShaderInitAll(), 0);
  EXPECT_EQ(strlen(ShaderPrelude()), size_t(SHADER_PRELUDE_LENGTH));
  bool all = true;
  for (int i = 0; i < SHADER_PROGRAMS; i++) {
    const ShaderLoadSlot& s = ShaderLoadSlots()[i];
    ShaderProgram* p = ShaderPayload(s.program);
    if (!p || !p->glProgram) {
      ADD_FAILURE() << s.name << " did not load";
      all = false;
      continue;
    }
    GLint linked = 0;
    glGetProgramiv(p->glProgram, GL_LINK_STATUS, &linked);
    // A load attaches the shaders but leaves the link for later, so the link status has to be
    // false until ShaderLinkProgram runs.
    EXPECT_EQ(linked, GL_FALSE) << s.name << ": linked before its first use";
    EXPECT_EQ(ShaderLinkProgram(s.program), 0) << s.name;
    glGetProgramiv(p->glProgram, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE) << s.name;
    EXPECT_STREQ(s.program->name, s.name);
    EXPECT_STREQ(p->description, s.description) << s.name;
    EXPECT_EQ(p->draw, ShaderProgramDefs()[i].draw) << s.name;
  }
  // Gathering the logs compiles every source again, so it is done once, after the loop, and only
  // on failure.
  if (!all) ADD_FAILURE() << BuildLogs();

  // Each source file is compiled once per kind: the one named in both stages twice.
  std::map<std::string, std::set<int>> kinds;
  int records = 0;
  for (int i = 0;; i++) {
    // ResFind takes the index by address, so it gets a copy and the loop counter stays as it is.
    int nth = i;
    Res* r = ResFind(nullptr, nullptr, RES_SHADER, &nth);
    if (!r) break;
    auto* src = static_cast<ShaderSource*>(r->data);
    // The insertion fails when the same path turns up twice with the same kind, which would mean
    // that a source was compiled again and not shared.
    EXPECT_TRUE(kinds[src->path].insert(src->kind).second) << src->path;
    records++;
  }
  EXPECT_EQ(kinds.size(), size_t(44));
  // One more than the number of files: 43 files have one record each and lights.glsl has two, one
  // for each stage.
  EXPECT_EQ(records, 45);
  // The nested blur, shared by the bright pass and the convolver, is compiled once.
  EXPECT_EQ(kinds[std::string(kShaderFolder) + "/kernel2.frag"].size(), 1u);
  EXPECT_EQ(kinds[std::string(kShaderFolder) + "/lights.glsl"].size(), 2u);
  // The skinning inputs are where the draw routines point them.
  ShaderProgram* sk = ShaderPayload(ShaderSlotProgram(15));  // shader5_sk
  ASSERT_NE(sk, nullptr);
  // Attribute locations can be asked for only after a link, which the loop above has done.
  EXPECT_EQ(glGetAttribLocation(sk->glProgram, "aTangent"), SHADER_ATTRIB_EXTRA);
  EXPECT_EQ(glGetAttribLocation(sk->glProgram, "aJoints"), SHADER_ATTRIB_JOINTS);
  EXPECT_EQ(glGetAttribLocation(sk->glProgram, "aWeights"), SHADER_ATTRIB_WEIGHTS);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ShaderGlTest, TheFramePassProgramsLinkAheadOneACall) {
  ResFixupInstall();  // the release hooks: the programs left unlinked go with the tree
  ASSERT_EQ(ShaderInitAll(), 0);
  const int rows[] = {SHADER_ROW_102, SHADER_ROW_103B, SHADER_ROW_0, SHADER_ROW_105};
  // A set, so that a program standing in two of the rows would be counted once.
  std::set<Res*> passes;
  for (int row : rows) passes.insert(ShaderSlotProgram(row));
  // The bound in the loop stops a function that kept returning 1. With n programs the loop ends
  // after at most n + 1 calls, and the count then fails the check.
  size_t calls = 0;
  while (calls <= passes.size() && DrawLinkNextPassProgram() == 1) calls++;
  EXPECT_EQ(calls, passes.size());
  for (int i = 0; i < SHADER_PROGRAMS; i++) {
    Res* r = ShaderLoadSlots()[i].program;
    ShaderProgram* p = ShaderPayload(r);
    if (!p || !p->glProgram) continue;
    GLint linked = 0;
    glGetProgramiv(p->glProgram, GL_LINK_STATUS, &linked);
    // Checks both directions: the pass programs are linked, and every other loaded program is
    // still unlinked.
    EXPECT_EQ(linked == GL_TRUE, passes.count(r) == 1) << ShaderLoadSlots()[i].name;
  }
  ResSetHooks(nullptr);
}

// The game start reaches the programs through the resource layer's hook, which the renderer fills.
TEST_F(ShaderGlTest, TheResourcesStartLoadsEveryProgram) {
  // ShaderInitAll is not called here, so the programs can only have come through ResStartup.
  ASSERT_EQ(ProcInit(), 0);
  ASSERT_EQ(ObjWorldReset(0), 0);
  ASSERT_EQ(ResTreeInit(0), 0);
  ResFixupInstall();
  EXPECT_EQ(ResStartup(), 0);
  int loaded = 0;
  for (int i = 0; i < SHADER_PROGRAMS; i++) {
    ShaderProgram* p = ShaderPayload(ShaderSlotProgram(i));
    loaded += p && p->glProgram;
  }
  EXPECT_EQ(loaded, SHADER_PROGRAMS);
  // The tree's release takes the programs with it, and no load-list row keeps a freed record.
  SmClose();
  ResTreeClose();
  ObjClose();
  // The hooks go after the tree is closed, because its records are released through them.
  ResSetHooks(nullptr);
  for (int i = 0; i < SHADER_PROGRAMS; i++) EXPECT_EQ(ShaderSlotProgram(i), nullptr) << i;
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// ---- Every program on a quad ----------------------------------------------------------------

const Rgb kTex = {Byte(204), Byte(102), Byte(51)};       // the texture on unit 0
// Red is halved, so a program that leaves out the colour array shows a red of 204 where 102 is
// wanted.
const float kColour[4] = {0.5f, 1, 1, 1};                 // the colour array
const Rgb kTexColour = Mul(kTex, {0.5f, 1, 1});
constexpr float kLit = 0.2f + 0.5f;  // ambient + one directional light, head on
// Points at the viewer and along the light's direction, so the diffuse term has its full strength.
const float kFacing[3] = {0, 0, 1};

// One program with its inputs and the colour expected back. The pointers are not owned and must
// refer to arrays that outlive the case, as the file's constants do.
struct Case {
  const char* program;
  std::function<void(ShaderGlTest&)> setup;  // after the program is made current
  Rgb want;
  bool skinned = false;   // the quad over the left half, moved right by its one joint
  bool blend = false;     // drawn with alpha blending over black
  const float* normal = kFacing;
  const float* colour = kColour;
};

// Needs a current program for the uniform. GL transforms the position by the modelview matrix,
// which ResetGl left as identity, and its fourth component of 0 makes the light directional. The
// black specular colour keeps highlights out of the expected sum.
void OneLight() {
  const float dir[4] = {0, 0, 1, 0}, diffuse[4] = {0.5f, 0.5f, 0.5f, 1}, none[4] = {0, 0, 0, 1},
              ambient[4] = {0.2f, 0.2f, 0.2f, 1};
  glLightfv(GL_LIGHT0, GL_POSITION, dir);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
  glLightfv(GL_LIGHT0, GL_SPECULAR, none);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  ShaderSetUniformI("uActiveDirLights", 1);
}

// A blur of three taps in one row. Each tap reads the same texel and the weights add up to 1, so a
// blur has to give the texture's colour back.
void Kernel3() {
  ShaderSetKernelOffsets(3, 1, kWidth, kHeight);
  ShaderSetGaussKernel(3, 1, 1.0f);
}

void SkinShift() {
  // Column by column, so the 0.5 in the last group of four is a shift along x. The half quad from
  // -1 to 0 lands on -0.5 to 0.5, which is columns 16 to 48: column 40 becomes covered and column
  // 8 is uncovered.
  const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, 1};
  ShaderUniform u = {"uSkelMats", SHADER_MAT4, 1, reinterpret_cast<intptr_t>(m)};
  EXPECT_EQ(ShaderSetUniform(&u), 0);
}

// With this normal an extrusion of 0.5 moves the half quad right by as much as SkinShift does, so
// shader106 can use the skinned check without a joint matrix.
const float kOutward[3] = {1, 0, 0};
// An alpha of 0.5 mixes the texture halfway towards blue: (0.8, 0.4, 0.2) becomes (0.4, 0.2, 0.6).
const float kFlash[4] = {0, 0, 1, 0.5f};
const float kGreen[4] = {0, 1, 0, 1};

// Needs one case for every program of the load list; the test compares both the number of cases
// and the number of different names with SHADER_PROGRAMS.
std::vector<Case> Cases() {
  auto none = [](ShaderGlTest&) {};
  auto lit = [](ShaderGlTest&) { OneLight(); };
  auto litSkin = [](ShaderGlTest&) { OneLight(); SkinShift(); };
  auto skin = [](ShaderGlTest&) { SkinShift(); };
  auto flatMap = [](ShaderGlTest& t) {
    // As a normal map this texel is nearly (0, 0, 1), since 128 / 255 * 2 - 1 is 0.004. The
    // surface stays flat and the lit colour is the same as without a map.
    t.Texture(1, {128, 128, 255, 255});
    OneLight();
  };
  auto flatMapSkin = [](ShaderGlTest& t) {
    t.Texture(1, {128, 128, 255, 255});
    OneLight();
    SkinShift();
  };
  const Rgb lightMap = {Byte(128), 1, Byte(128)};
  auto twoTex = [](ShaderGlTest& t) { t.Texture(1, {128, 255, 128, 255}); };
  // Video-range luma: 1.164 * (0.502 - 0.0625) is about 0.51. The chroma planes sit at 128, almost
  // neutral, so the result is a grey of about 130 levels.
  const float y = 1.164f * (Byte(128) - 0.0625f);
  const Rgb yuv = {y + 1.596f * (Byte(128) - 0.5f),
                   y - 0.392f * (Byte(128) - 0.5f) - 0.813f * (Byte(128) - 0.5f),
                   y + 2.017f * (Byte(128) - 0.5f)};
  auto planes = [](ShaderGlTest& t) {
    t.Texture(1, {128, 128, 128, 255});
    t.Texture(2, {128, 128, 128, 255});
    // Replaces the coloured texture that the test has just bound to unit 0.
    t.Texture(0, {128, 128, 128, 255});
  };
  const float glowLuma = Luma(kTexColour);
  return {
      {"shaderS", none, {1, 1, 1}},  // positions only: the bind's opaque white
      {"shaderS_sk", skin, {1, 1, 1}, true},
      {"shaderC", none, {0.5f, 1, 1}},
      {"shaderC_sk", skin, {0.5f, 1, 1}, true},
      {"shader0", none, kTexColour},
      {"shader0_sk", skin, kTexColour, true},
      {"shader1", none, kTexColour},
      {"shader1_sk", skin, kTexColour, true},
      {"shader2", twoTex, Mul(kTexColour, lightMap)},
      {"shader2_sk", [](ShaderGlTest& t) { t.Texture(1, {128, 255, 128, 255}); SkinShift(); },
       Mul(kTexColour, lightMap), true},
      {"shader3", lit, Scale(kTexColour, kLit)},
      {"shader3_sk", litSkin, Scale(kTexColour, kLit), true},
      {"shader4", lit, Scale(kTexColour, kLit)},
      {"shader4_sk", litSkin, Scale(kTexColour, kLit), true},
      {"shader5", flatMap, Scale(kTexColour, kLit)},
      {"shader5_sk", flatMapSkin, Scale(kTexColour, kLit), true},
      {"shader6", flatMap, Scale(kTexColour, kLit)},
      {"shader6_sk", flatMapSkin, Scale(kTexColour, kLit), true},
      {"shader100", planes, Mul(yuv, {0.5f, 1, 1})},
      // The alpha is the raw luma of the lower half (here the same flat plane).
      {"shader100b", planes, Scale(Mul(yuv, {0.5f, 1, 1}), Byte(128)), false, true},
      {"shader101", [](ShaderGlTest& t) { t.Texture(1, {128, 128, 255, 255}); OneLight();
                                          ShaderSetUniformF("uTime", 0.37f); },
       Scale(kTexColour, kLit)},
      {"shader102", [](ShaderGlTest&) { ShaderSetUniformF("uThreshold", 0.2f); },
       Scale(kTex, (kTex[0] + kTex[1] + kTex[2] - 0.2f) / (3 - 0.2f))},
      {"shader103", [](ShaderGlTest&) { Kernel3(); }, kTex},
      {"shader103b", [](ShaderGlTest&) { Kernel3(); ShaderSetUniformF("uScale", 0.5f); },
       Scale(kTex, 0.5f)},
      {"shader104", [](ShaderGlTest&) { ShaderSetKernelOffsets(1, 3, kWidth, kHeight); }, kTex},
      {"shader105", none, Scale({kTex[0] - 0.1f, kTex[1] - 0.1f, kTex[2] - 0.1f}, 1.25f)},
      {"shader106", [](ShaderGlTest&) { ShaderSetExtrudeColor(0.5f, kGreen); },
       {0, 1, 0}, true, false, kOutward},
      {"shader106_sk", [](ShaderGlTest&) { SkinShift(); ShaderSetExtrudeColor(0.0f, kGreen); },
       {0, 1, 0}, true},
      {"shader107", [](ShaderGlTest&) { Kernel3(); }, {kTex[0], kTex[0], kTex[0]}},
      {"shader108", [](ShaderGlTest&) { ShaderSetUniformF("uGlowThreshold", 0.25f);
                                        // The luma of (0.4, 0.4, 0.2) is 0.377, so the gain is 1 +
                                        // (0.377 - 0.25) * 2 = 1.254.
                                        ShaderSetUniformF("uGlowRamp", 2.0f); },
       Scale(kTexColour, 1 + (glowLuma - 0.25f) * 2)},
      {"shader108b", none, {0.5f, 1, 1}},
      {"shader109", [](ShaderGlTest& t) {
         t.Texture(1, {77, 153, 230, 255});
         t.Texture(0, {128, 128, 0, 255}); },
       {Byte(77), Byte(153), Byte(230)}},
      {"shader110", none, kTex},
      {"shader111", none, {glowLuma, glowLuma, glowLuma}},
      {"shader200", none, {kTex[0] / 2, kTex[1] / 2, (kTex[2] + 1) / 2}, false, false, kFacing,
       kFlash},
      {"shader201", lit, Scale(kTexColour, kLit)},
      {"shader202", lit, Scale(kTexColour, kLit)},
  };
}

// Each case goes through the same steps: default state, inputs, arrays, bind, the case's own
// setup, draw, read back.
TEST_F(ShaderGlTest, EveryProgramDrawsWhatItsSourcesPromise) {
  ASSERT_EQ(ShaderInitAll(), 0);
  std::vector<Case> cases = Cases();
  ASSERT_EQ(cases.size(), size_t(SHADER_PROGRAMS));
  std::set<std::string> seen;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    seen.insert(c.program);
    Res* program = ResFind(nullptr, c.program, RES_SHADERPROGRAM, nullptr);
    ASSERT_NE(ShaderPayload(program), nullptr);
    ResetGl();
    GLuint tex = Texture(0, {204, 102, 51, 255});
    // The inputs are filled before ShaderUse because bind callbacks read them; the one of
    // shader105 sends the black level and the range.
    ShaderGetInputs()->mainColourTexture = tex;
    // Levels of 0.1 and 0.9 give a gain of 1 / 0.8 = 1.25, the factor in the case of shader105.
    ShaderGetInputs()->inBlack = 0.1f;
    ShaderGetInputs()->inWhite = 0.9f;
    std::vector<Vertex> quad = Quad(-1, c.skinned ? 0 : 1, c.colour, c.normal);
    Point(quad);
    ShaderUse(program, nullptr, &ds, 0);
    // Uniforms go to the current program, so the setup has to follow ShaderUse.
    c.setup(*this);
    if (c.blend) {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glFinish();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    if (c.skinned) {
      EXPECT_TRUE(Near(Pixel(kWidth * 5 / 8, kHeight / 2), c.want));  // moved here
      EXPECT_TRUE(Near(Pixel(kWidth / 8, kHeight / 2), {0, 0, 0}));   // from here
    } else {
      EXPECT_TRUE(Near(Pixel(kWidth / 2, kHeight / 2), c.want));
    }
    ShaderUse(nullptr, nullptr, &ds, 0);
    glDeleteTextures(1, &tex);
    textures.clear();
  }
  EXPECT_EQ(seen.size(), size_t(SHADER_PROGRAMS));
}

}  // namespace
