// Under Xvfb: the YUV video programs' fragment sources (shader100's and shader100b's, as the data
// tree ships them) drawing a decoder's plane textures give the colours of the processor path
// (modes 0 and 2) of the same frame, by pixel readback.
#include <GL/glew.h>

#include <fstream>
#include <sstream>
#include <string>

#include "media/video_fixture.h"
#include "render/gl_window.h"

namespace {

constexpr int kSize = 64;
const std::string kShaders = QUENDLE_TEST_SOURCE_DIR "/data/ordwyndata/eshaders/";

std::string Source(const std::string& name) {
  std::ifstream in(kShaders + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

GLuint Compile(GLenum kind, const std::string& text) {
  GLuint s = glCreateShader(kind);
  const char* p = text.c_str();
  glShaderSource(s, 1, &p, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  return ok ? s : 0;
}

// The fragment program with a vertex stage that passes texture set 0 and the colour.
GLuint Program(const std::string& fragment) {
  const char* vertex =
      "void main() { gl_FrontColor = gl_Color; gl_TexCoord[0] = gl_MultiTexCoord0;"
      " gl_Position = gl_Vertex; }";
  GLuint v = Compile(GL_VERTEX_SHADER, vertex), f = Compile(GL_FRAGMENT_SHADER, Source(fragment));
  if (!v || !f) return 0;
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  glDeleteShader(v);
  glDeleteShader(f);
  if (!ok) return 0;
  glUseProgram(p);
  for (int i = 0; i < 3; i++) glUniform1i(glGetUniformLocation(p, ("uTex" + std::to_string(i)).c_str()), i);
  return p;
}

// The video's texture on unit 0 and its U and V planes on units 1 and 2, over the whole window
// with row 0 of the picture at the top.
void DrawPlanes(VideoDecoder* v) {
  uint32_t u = 0, w = 0;
  ASSERT_EQ(VideoSlotGet(VideoGetTexture(v), &u, &w, nullptr), 0);
  const uint32_t tex[3] = {VideoGetTexture(v), u, w};
  for (int i = 2; i >= 0; i--) {
    glActiveTexture(GLenum(GL_TEXTURE0 + i));
    glBindTexture(GL_TEXTURE_2D, tex[i]);
  }
  glViewport(0, 0, kSize, kSize);
  glDisable(GL_BLEND);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glColor4f(1, 1, 1, 1);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 1), glVertex2f(-1, -1);
  glTexCoord2f(1, 1), glVertex2f(1, -1);
  glTexCoord2f(1, 0), glVertex2f(1, 1);
  glTexCoord2f(0, 0), glVertex2f(-1, 1);
  glEnd();
  glFinish();
}

class VideoGl : public testing::Test {
 protected:
  void SetUp() override {
    QTEST_NEED_GL(kSize, kSize);
    gl_ = true;
    ASSERT_EQ(glewInit(), GLEW_OK);
    VideoSetClock(vidtest::TestClock);
    VideoSetGl(true);
    VideoSlotClear();
  }
  void TearDown() override {
    if (!gl_) return;  // skipped: no window, nothing made
    VideoFree(gpu_);
    VideoFree(cpu_);
    if (tex_) glDeleteTextures(1, &tex_);
    glUseProgram(0);
    if (program_) glDeleteProgram(program_);
    VideoSetClock(nullptr);
  }
  // The same frame in both paths: planes into GL textures, and the processor's picture.
  void Decode(const std::vector<uint8_t>& clip) {
    glGenTextures(1, &tex_);
    gpu_ = vidtest::Open(clip, tex_);
    cpu_ = vidtest::Open(clip, 0);
    ASSERT_NE(gpu_, nullptr);
    ASSERT_NE(cpu_, nullptr);
    VideoSetPlanes(cpu_, false);
    for (VideoDecoder* v : {gpu_, cpu_}) {
      VideoPlay(v, VIDEO_IGNORE_CLOCK);
      ASSERT_EQ(VideoDecodeNext(v), VIDEO_NEW_FRAME);
      VideoUploadFrame(v);
    }
  }
  // Every fourth pixel of the window against the processor's picture at the same place.
  void Compare(bool alpha) {
    int w, h, bpp;
    VideoGetPicture(cpu_, &w, &h, &bpp);
    const uint8_t* f = VideoGetFrame(cpu_);
    int bad = 0, checked = 0;
    for (int y = 2; y < kSize; y += 4)
      for (int x = 2; x < kSize; x += 4) {
        // Window row y counts from the bottom; picture row 0 is at the top.
        int px = x * w / kSize, py = (kSize - 1 - y) * h / kSize;
        const uint8_t* c = f + (size_t(py) * size_t(w) + size_t(px)) * size_t(bpp);
        qtest::Rgba want = {c[0], c[1], c[2], alpha ? c[3] : 255};
        qtest::Rgba got = qtest::GlPixel(x, y);
        checked++;
        if (!qtest::Near(got, want, 6, alpha ? 4 : 3)) {
          if (bad++ < 5)
            ADD_FAILURE() << "at " << x << "," << y << " got " << got[0] << " " << got[1] << " "
                          << got[2] << " " << got[3] << " want " << want[0] << " " << want[1] << " "
                          << want[2] << " " << want[3];
        }
      }
    // Edges between the clip's flat areas are filtered differently: a few points may differ.
    EXPECT_LE(bad, checked / 20);
  }
  bool gl_ = false;
  GLuint tex_ = 0, program_ = 0;
  VideoDecoder* gpu_ = nullptr;
  VideoDecoder* cpu_ = nullptr;
  qtest::TempDir dir_;
};

// Quarters of four colours: flat areas the codec keeps, so the comparison is of the programs.
vidtest::FrameFn Quarters(bool stacked) {
  return [stacked](int, int w, int h, uint8_t* p) {
    const uint8_t q[4][4] = {{220, 40, 40, 255}, {40, 200, 60, 0}, {50, 60, 210, 128}, {230, 220, 40, 200}};
    int ch = stacked ? h / 2 : h;
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        int yy = y % ch;
        const uint8_t* c = q[(yy >= ch / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0)];
        uint8_t* o = p + (size_t(y) * size_t(w) + size_t(x)) * 4;
        bool lower = stacked && y >= ch;
        for (int i = 0; i < 3; i++) o[i] = lower ? c[3] : c[i];
        o[3] = 255;
      }
  };
}

TEST_F(VideoGl, Shader100MatchesThePlainProcessorPath) {
  Decode(vidtest::CaptureClip(dir_.path() + "/p.ogv", 64, 64, 1, false, Quarters(false)));
  program_ = Program("yuv.frag");
  ASSERT_NE(program_, 0u);
  DrawPlanes(gpu_);
  Compare(false);
}

TEST_F(VideoGl, Shader100bMatchesTheAlphaStackedProcessorPath) {
  Decode(vidtest::CaptureClip(dir_.path() + "/a.ogv", 64, 64, 1, true, Quarters(true)));
  program_ = Program("yuv_alpha.frag");
  ASSERT_NE(program_, 0u);
  DrawPlanes(gpu_);
  Compare(true);
}

}  // namespace
