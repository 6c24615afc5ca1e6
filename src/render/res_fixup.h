// Resource fix-ups and release per type. The fix-ups translate a record's file payload (layouts:
// objects/payload.h) into its native payload, every array and text copied out or, for bulk bytes
// of a chunk that stays allocated, pointed at; they run the payload's command text when its run
// flag says so. The release steps free what a payload holds outside its record (GL objects, heap
// copies, decoders) and correct the renderer's statistics.
#pragma once
#include <cstdint>

#include "cmdlang/res_load.h"
#include "render/vid.h"

// Faults (SysLockup).
enum ResFixupFault : int {
  RES_LOCKUP_GEOMETRY_TYPE = 1025,  // ResFixupGeometry of a record that is no d1 to d4
  RES_LOCKUP_IMAGE_TYPE = 1026,     // an image fix-up of a record of another type
};

// Payload sizes in the file, as the fix-ups return them.
enum {
  RES_D2_EXT_SIZE = 284,
  RES_D3_EXT_SIZE = 256,
  RES_D2_TEX_SETS_MAX = 7,
  RES_D2_GENERIC_MAX = 8,
  RES_D3_TEX_SETS_MAX = 7,
  RES_D3_VECTOR_SETS_MAX = 16,
  RES_COL_CELLS_MAX = 65535,
};

int ResFixupGeometry(ResFixupCtx* c);  // d1, d2, d3, d4
int ResFixupCamera(ResFixupCtx* c);
int ResFixupLight(ResFixupCtx* c);
int ResFixupSkeleton(ResFixupCtx* c);
int ResFixupCollision(ResFixupCtx* c);
int ResFixupFont(ResFixupCtx* c);
int ResFixupDtree(ResFixupCtx* c);
int ResFixupD2i(ResFixupCtx* c);
int ResFixupVideo(ResFixupCtx* c);
int ResFixupImage(ResFixupCtx* c);
int ResFixupMipMapImg(ResFixupCtx* c);

// Runs a payload's command text with the record as the run's source.
void ResFixupRunText(Res* record, const char* text);

// -1 for a node that is no resource, else 0 after the release step of its type.
int ResFreeData(Res* res);
// The renderer's part of the tree's shutdown: nothing to do.
void RenderRelease();
// Installs the fix-ups and release steps into the tree and the compiled image's "rcInit".
void ResFixupInstall();

// ---- Statistics -----------------------------------------------------------------------------------
// Counted up by the texture uploads and the vertex-buffer builds, down by release; kept in the
// display settings (render/vid.h, RenderGetStats).

// ---- GL and video services of release -------------------------------------------------------------
// GL names are deleted only when non-zero. Tests without a GL context install their own.
struct ResGlHooks {
  void (*deleteTextures)(int n, const uint32_t* names);
  void (*deleteBuffers)(int n, const uint32_t* names);
  void (*bindBuffer)(uint32_t target, uint32_t name);
  void (*deleteShader)(uint32_t name);
  void (*deleteProgram)(uint32_t name);
  // Video: frees a decoder opened on a video payload.
  void (*videoFree)(void* decoder);
};
// Each non-null member replaces its hook; null restores every default.
void ResSetGlHooks(const ResGlHooks* hooks);

enum : uint32_t { RES_GL_ARRAY_BUFFER = 0x8892, RES_GL_ELEMENT_ARRAY_BUFFER = 0x8893 };
