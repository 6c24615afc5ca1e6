// Release per type without a GL context: the GL calls go to a recorder, and the statistics move
// only for what was counted.
#include <vector>

#include "core/mem.h"
#include "q7_fixture.h"
#include "render/shader.h"

using q7test::Q7Test;

namespace {

struct GlLog {
  std::vector<uint32_t> textures, buffers, shaders, programs;
  std::vector<void*> decoders;
  int binds = 0;
} gGl;

const ResGlHooks kRecorder = {
    .deleteTextures = [](int n, const uint32_t* names) { gGl.textures.insert(gGl.textures.end(), names, names + n); },
    .deleteBuffers = [](int n, const uint32_t* names) { gGl.buffers.insert(gGl.buffers.end(), names, names + n); },
    .bindBuffer = [](uint32_t, uint32_t name) { gGl.binds += name == 0; },
    .deleteShader = [](uint32_t name) { gGl.shaders.push_back(name); },
    .deleteProgram = [](uint32_t name) { gGl.programs.push_back(name); },
    .videoFree = [](void* decoder) { gGl.decoders.push_back(decoder); },
};

class Release : public Q7Test {
 protected:
  void SetUp() override {
    Q7Test::SetUp();
    gGl = GlLog{};
    ResSetGlHooks(&kRecorder);
    *RenderGetStats() = RenderStats{10, 100000, 3, 3000};
  }
  // A record of the tree with a payload block of its own, freed at the next flush.
  template <typename T>
  T* Make(int type, T payload) {
    Res* r = nullptr;
    EXPECT_EQ(ResAlloc(&r, type, sizeof(Res), 0, "rec"), 0);
    r->data = MemAllocZero(sizeof(T));
    *static_cast<T*>(r->data) = payload;
    r->dataFlags |= RESD_OWN_DATA;
    records_.push_back(r);
    return static_cast<T*>(r->data);
  }
  void FreeAll() {
    for (Res* r : records_) ResMarkUnload(r);
    records_.clear();
    ResFlushUnloaded();
  }
  std::vector<Res*> records_;
};

TEST_F(Release, ImagesGiveBackWhatTheyCounted) {
  ImageData counted = {};
  counted.texture = 11;
  counted.flags = IMGF_UPLOADED | IMGF_COUNTED;
  counted.texBytes = 4000;
  ImageData uncounted = counted;
  uncounted.texture = 12;
  uncounted.flags = IMGF_UPLOADED;  // bit 2 clear: not in texMem
  ImageData never = {};            // never uploaded: nothing to give back
  Make(RES_IMAGE, counted);
  Make(RES_IMAGE, uncounted);
  Make(RES_IMAGE, never);
  MipMapData mip = {};
  mip.texture = 13;
  mip.levelCount = 3;
  mip.levelSize[0] = 4096;
  mip.levelSize[1] = 1024;
  mip.levelSize[2] = 256;
  mip.levelSize[3] = 99999;  // beyond the level count
  Make(RES_MIPMAPIMG, mip);
  FreeAll();
  EXPECT_EQ(gGl.textures, (std::vector<uint32_t>{11, 12, 13}));
  EXPECT_EQ(RenderGetStats()->texAllocs, 10 - 3);
  EXPECT_EQ(RenderGetStats()->texMem, 100000 - 4000 - 5376);
}

TEST_F(Release, BuffersShadersProgramsAndVideos) {
  VboData vbo = {};
  vbo.arrayBuffer = 21;
  vbo.elementBuffer = 22;
  vbo.size = 1200;
  VboData none = {};  // no buffers: neither deleted nor counted
  Make(RES_VBO, vbo);
  Make(RES_VBO, none);
  ShaderSource vs = {SHADER_VERTEX, "/q7/x.vert", 31}, unused = {SHADER_FRAGMENT, "", 0};
  Make(RES_SHADER, vs);
  Make(RES_SHADER, unused);
  ShaderProgram prog = {};
  prog.glProgram = 41;
  Make(RES_SHADERPROGRAM, prog);
  Make(RES_SHADERPROGRAM, ShaderProgram{});
  int decoder = 0;
  VidData* vid = Make(RES_VID, VidData{4, nullptr, &decoder, 0});
  vid->heapCopy = static_cast<uint8_t*>(MemAlloc(4));  // freed by the release (the sanitizer sees)
  FreeAll();
  EXPECT_EQ(gGl.buffers, (std::vector<uint32_t>{21, 22}));
  EXPECT_EQ(gGl.binds, 2);
  EXPECT_EQ(gGl.shaders, (std::vector<uint32_t>{31}));
  EXPECT_EQ(gGl.programs, (std::vector<uint32_t>{41}));
  EXPECT_EQ(gGl.decoders, (std::vector<void*>{&decoder}));
  EXPECT_EQ(RenderGetStats()->vboCount, 2);
  EXPECT_EQ(RenderGetStats()->vboBytes, 1800);
}

TEST_F(Release, FreeDataByTypeAndNotForOtherNodes) {
  ImageData* img = Make(RES_IMAGE, ImageData{});
  img->texture = 5;
  Res* r = records_.back();
  EXPECT_EQ(ResFreeData(r), 0);
  EXPECT_EQ(img->texture, 0u);  // a second release finds nothing more to delete
  EXPECT_EQ(ResFreeData(r), 0);
  EXPECT_EQ(gGl.textures, (std::vector<uint32_t>{5}));
  N2 plain = {};
  plain.type = N2_PLAIN;
  EXPECT_EQ(ResFreeData(reinterpret_cast<Res*>(&plain)), -1);
  EXPECT_EQ(ResFreeData(nullptr), -1);
}

}  // namespace
