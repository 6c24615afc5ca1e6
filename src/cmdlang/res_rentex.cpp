// Render textures and the "creatert" word; the TGA writer.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>
#include <cstring>

#include "cmdlang/rentex.h"
#include "cmdlang/res.h"
#include "cmdlang/resp.h"
#include "core/fs.h"
#include "core/result.h"
#include "core/sys.h"
#include "core/text.h"

namespace {

// Builds framebuffers whose colour and depth attachments are textures, either by direct call or
// from the "creatert" word, which stores the target inside a new resource record. Initialisation
// creates the textures, attaches them to a new framebuffer, checks it and clears it, leaving the
// outcome in the target's ready field. Installing the word also installs the release hook that
// deletes the GL objects when such a record is freed. The TGA writer at the end is independent of
// all this.
constexpr char kInvalid[] = "ResInitializeRenderTexture: Invalid resource pointer. \n";
// Entry i is the attachment point of colour[i]. The colour count is clamped to the length of this
// table, which keeps the indexing in range.
const GLenum kDrawBuffers[RENTEX_COLOURS] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1,
                                             GL_COLOR_ATTACHMENT2, GL_COLOR_ATTACHMENT3};

void ColourTexture(RenderTarget* t, int i, GLenum format) {
  t->colourFormat[i] = format;
  glActiveTexture(GL_TEXTURE0);
  glGenTextures(1, &t->colour[i]);
  glBindTexture(GL_TEXTURE_2D, t->colour[i]);
  // GL's default minifying filter expects mipmaps; with only level 0 allocated here, the texture
  // would be incomplete and could not be sampled.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // The null pixel pointer reserves storage without uploading anything; the contents are undefined
  // until ClearTarget runs.
  glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               nullptr);
}

void DepthTexture(RenderTarget* t, GLenum format) {
  // The border is the farthest depth. With the LEQUAL comparison below, a lookup outside the
  // texture passes, so in a shadow map the area outside counts as lit.
  static const float kBorder[4] = {1, 1, 1, 1};
  t->depthFormat = format;
  glGenTextures(1, &t->depth);
  glBindTexture(GL_TEXTURE_2D, t->depth);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, kBorder);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
  glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE, GL_INTENSITY);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
  // A combined depth-stencil format takes its own source format and type.
  bool packed = format == GL_DEPTH24_STENCIL8;
  glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), t->width, t->height, 0,
               packed ? GL_DEPTH_STENCIL : GL_DEPTH_COMPONENT,
               packed ? GL_UNSIGNED_INT_24_8 : GL_UNSIGNED_INT, nullptr);
}

// Works on the framebuffer currently bound, so the caller must bind it first.
void Attach(const RenderTarget* t) {
  for (int i = 0; i < t->colourCount; i++)
    glFramebufferTexture2D(GL_FRAMEBUFFER, kDrawBuffers[i], GL_TEXTURE_2D, t->colour[i], 0);
  if (t->colourCount > 0) {
    // All colour textures are attached, but only the first is drawn to by default; a pass with
    // several outputs has to select its own draw buffers.
    glDrawBuffers(1, kDrawBuffers);
  } else {
    // Without a colour attachment, draw and read buffers must be off, or GL may report the
    // framebuffer as incomplete.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
  }
  if (t->hasDepth) glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, t->depth, 0);
  // Stencil has no texture of its own: it shares the depth texture, which therefore needs a
  // combined format.
  if (t->hasStencil)
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, t->depth, 0);
}

void ClearTarget(const RenderTarget* t) {
  glClearColor(0, 0, 0, 0);
  glClearDepth(1.0);
  if (t->colourCount > 0) {
    // glClear reaches only the selected draw buffers, so all are selected for the clear and the
    // default of one is restored after it.
    glDrawBuffers(t->colourCount, kDrawBuffers);
    glClear(GL_COLOR_BUFFER_BIT);
    glDrawBuffers(1, kDrawBuffers);
  }
  if (t->hasDepth) glClear(GL_DEPTH_BUFFER_BIT);
  if (t->hasStencil) glClear(GL_STENCIL_BUFFER_BIT);
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// A value of "creatert": the separator before it is read and not used.
int ReadValue(RespCtx* ctx, int size, uint32_t* out, int base) {
  // When the text ends early *out is left alone, so the caller's initial value stands.
  if (respNextToken(ctx, nullptr, nullptr, nullptr) == Q7_END_OF_TEXT) return Q7_END_OF_TEXT;
  const char* s = nullptr;
  const char* e = nullptr;
  if (respNextWord(ctx, &s, &e, nullptr) < 0) return Q7_END_OF_TEXT;
  char word[16];
  // One byte is added for the terminator: size 5 keeps five digits. The second bound is the local
  // buffer.
  StrCopyRange(word, s, e, size + 1 < int(sizeof(word)) ? size + 1 : int(sizeof(word)));
  *out = uint32_t(strtoul(word, nullptr, base));
  return 0;
}

}  // namespace

int ObjInitializeRenderTexture(RenderTarget* t, int width, int height, int colourCount,
                               int hasDepth, int hasStencil, uint32_t flags, uint32_t colourFormat,
                               uint32_t depthFormat) {
  if (!t) {
    SysLog("%s", kInvalid);
    return RENTEX_ERR_TARGET;
  }
  // GL names already in the struct are forgotten, not deleted, so a target in use must be released
  // before it is initialised again.
  memset(t, 0, sizeof(*t));
  // Clamped before narrowing: 70000 becomes 65535, where a bare cast would wrap it to 4464.
  t->width = uint16_t(Clamp(width, 0, 0xFFFF));
  t->height = uint16_t(Clamp(height, 0, 0xFFFF));
  t->colourCount = int8_t(Clamp(colourCount, 0, RENTEX_COLOURS));
  t->hasDepth = hasDepth != 0;
  t->hasStencil = hasStencil != 0;
  t->flags = flags;
  for (int i = 0; i < t->colourCount; i++) ColourTexture(t, i, colourFormat ? colourFormat : GL_RGBA);
  // A stencil alone also needs this texture, since it is attached from the same field.
  if (t->hasDepth || t->hasStencil) {
    GLenum def = t->hasStencil ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT24;
    DepthTexture(t, depthFormat ? depthFormat : def);
  }
  glGenFramebuffers(1, &t->frameBuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, t->frameBuffer);
  Attach(t);
  bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (complete) {
    SysLog("ObjInitializeRenderTexture: Success creating frame buffer. w=%d, h=%d, bits=(%d, %d, %d, %d)\n",
           t->width, t->height, 0, 0, 0, 0);
    ClearTarget(t);
  } else {
    SysLog("ObjInitializeRenderTexture: Failed creating frame buffer. \n");
  }
  // The function returns 0 for an incomplete framebuffer too; ready is what tells a caller whether
  // the target can be used.
  t->ready = complete ? 1 : 0;
  // Binds the defaults, not whatever the caller had bound before.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  return 0;
}

RenderTarget* ResRenderTarget(Res* r) {
  // The type is checked before the cast, as data means something else in other records.
  if (!r || r->lnk.type != N2_RES || r->lnk.sub != RES_RENTEX) return nullptr;
  return static_cast<RenderTarget*>(r->data);
}

int ResInitializeRenderTexture(RespCtx* ctx, Res*) {
  if (respExpectToken(ctx, RW_OPEN) != RW_OPEN) return Q7_ERR_SYNTAX;
  const char* s = nullptr;
  const char* e = nullptr;
  char name[sizeof(Res::name)] = "";
  if (respNextWord(ctx, &s, &e, nullptr) >= 0) StrCopyRange(name, s, e, sizeof(name));
  uint32_t width = 0, height = 0, flags = 0;
  // The results are ignored on purpose of the defaults above: a missing value stays 0. The flags
  // are read as hexadecimal, the sizes as decimal.
  ReadValue(ctx, 5, &width, 10);
  ReadValue(ctx, 5, &height, 10);
  ReadValue(ctx, 14, &flags, 16);
  if (respExpectToken(ctx, RW_CLOSE) != RW_CLOSE) return Q7_ERR_SYNTAX;
  Res* r = nullptr;
  // Record and target are one block, so the target needs no allocation of its own and its address
  // lies right behind the header.
  if (ResAlloc(&r, RES_RENTEX, sizeof(Res) + sizeof(RenderTarget), 0, name) < 0 || !r) {
    SysLog("%s", kInvalid);
    return RENTEX_ERR_TARGET;
  }
  r->data = reinterpret_cast<uint8_t*>(r) + sizeof(Res);
  // A target from the word has one colour texture, a depth texture and no stencil.
  ObjInitializeRenderTexture(ResRenderTarget(r), int(width), int(height), 1, 1, 0, flags, GL_RGBA,
                             GL_DEPTH_COMPONENT24);
  return 0;
}

namespace {

// A freed "rentex" record takes its GL objects with it.
void ReleaseRentex(Res* r) {
  RenderTarget* t = ResRenderTarget(r);
  if (!t) return;
  if (t->frameBuffer) glDeleteFramebuffers(1, &t->frameBuffer);
  for (int i = 0; i < t->colourCount && i < RENTEX_COLOURS; i++)
    if (t->colour[i]) glDeleteTextures(1, &t->colour[i]);
  if (t->depth) glDeleteTextures(1, &t->depth);
  // Zeroed so that a second release finds no GL names to delete.
  memset(t, 0, sizeof(*t));
}

}  // namespace

void respRenderTextureInstall() {
  respSetHandler(RW_CREATERT, ResInitializeRenderTexture);
  ResSetReleaseHook(RES_RENTEX, ReleaseRentex);
}

int TgaWrite(FsFile* file, const void* pixels, int width, int height, int bytesPerPixel) {
  uint8_t h[18] = {};
  h[2] = 2;  // uncompressed true colour
  // Low byte first: a width of 640 (0x0280) is stored as 0x80, 0x02.
  h[12] = uint8_t(width), h[13] = uint8_t(width >> 8);
  h[14] = uint8_t(height), h[15] = uint8_t(height >> 8);
  h[16] = bytesPerPixel == 3 ? 24 : 32;
  h[17] = 8;
  if (FsWrite(file, h, sizeof(h)) < 0) return 0;
  // By now the header is written, so an empty or missing picture leaves a file of 18 bytes.
  if (width <= 0 || height <= 0 || bytesPerPixel <= 0 || !pixels) return 0;
  // Each factor is widened before multiplying: 30000 x 30000 x 4 is 3.6 billion, more than a
  // 32-bit int holds.
  FsWrite(file, pixels, size_t(width) * size_t(height) * size_t(bytesPerPixel));
  return 0;
}
