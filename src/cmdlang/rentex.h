// Render textures: off-screen frame buffers with up to four colour textures and an optional depth
// (and stencil) texture, the "creatert" word that names one as a "rentex" resource, and a small
// uncompressed TGA writer.
#pragma once
#include <cstdint>

struct FsFile;

enum { RENTEX_COLOURS = 4 };

// The payload of a "rentex" record, and each off-screen target of the renderer.
struct RenderTarget {
  uint16_t width, height;
  int8_t colourCount;    // colour textures attached, 0..4
  uint8_t hasDepth;
  uint8_t hasStencil;    // the depth texture is also the stencil attachment
  uint16_t bound;        // set by the renderer while it is bound
  uint16_t ready;        // 1 once the frame buffer exists and is complete
  uint32_t frameBuffer;
  uint32_t flags;        // the caller's, stored unchanged
  uint32_t colour[RENTEX_COLOURS];
  uint32_t depth;
  uint32_t reserved;
  uint32_t colourFormat[RENTEX_COLOURS];
  uint32_t depthFormat;
};

enum RentexResult : int {
  RENTEX_ERR_TARGET = -1,  // no target (or no record could be made)
};

// Builds the GL objects of target. colourFormat 0 is GL_RGBA; depthFormat 0 is GL_DEPTH24_STENCIL8
// with a stencil, else GL_DEPTH_COMPONENT24. 0, or RENTEX_ERR_TARGET for null. A frame buffer
// that is not complete is logged and leaves the target not ready, so that binds use the screen.
int ObjInitializeRenderTexture(RenderTarget* target, int width, int height, int colourCount,
                               int hasDepth, int hasStencil, uint32_t flags, uint32_t colourFormat,
                               uint32_t depthFormat);
// The render target of a "rentex" record, or null.
RenderTarget* ResRenderTarget(struct Res* record);
// The handler of "creatert(name, width, height, flags)".
int ResInitializeRenderTexture(struct RespCtx* ctx, struct Res* source);
void respRenderTextureInstall();

// An uncompressed true-colour TGA: the 18-byte header and width x height x bytesPerPixel bytes.
// 0; it stops at the first failed write.
int TgaWrite(FsFile* file, const void* pixels, int width, int height, int bytesPerPixel);
