// Drawing a render list object by object, and the frame: the world (into the main target, or the
// screen while that is not valid), its bloom and particles, the composite, the overlay layers and
// the swap. Also the services the layers above hand the frame: the game's render hook and the
// particle batches.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include "cmdlang/res.h"
#include "core/hooks.h"
#include "core/wnd.h"
#include "objects/partemitter.h"
#include "objects/util.h"
#include "render/render.h"
#include "render/shader.h"

namespace {

// ---- Services of the layers above ------------------------------------------------------------------

int LeastRenderHook(DrawState*) { return -1; }  // the renderer composites the main target itself
int LeastParticleBuild(PartEmitter*, void*, int) { return 0; }
int LeastParticleDrawBatch(PartBatch*, DrawState*) { return 0; }

const DrawHooks kDefaults = {
    .renderHook = LeastRenderHook,
    .particleBuild = LeastParticleBuild,
    .particleDrawBatch = LeastParticleDrawBatch,
};
DrawHooks gHooks = kDefaults;
DrawBloomPass gBloomPass = DrawBloom;

// ---- One list --------------------------------------------------------------------------------------

struct Pass {
  DrawState* ds;
  intptr_t arg;  // handed to the program callbacks
  int flags;     // DRAW_PASS_*
  PartBatch* batch;
};

void FlushParticles(Pass* p) {
  if (!p->batch || p->batch->count <= 0) return;
  gHooks.particleDrawBatch(p->batch, p->ds);
  p->batch->count = 0;
}

// What is neither a display object nor an emitter is drawn in the fixed pipeline, unblended.
void FixedPipeline(DrawState* ds) {
  if (ShaderCurrent()) ShaderUse(nullptr, nullptr, ds, 0);
  if (!ds->blendOn) return;
  ds->blendOn = 0;
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
}

void CallFunc(Obj* o, DrawState* ds) {
  auto* f = reinterpret_cast<ObjFunc*>(o);
  if (!f->fn) return;
  switch (f->callKind) {
    case FUNC_CALL_PLAIN: reinterpret_cast<void (*)()>(f->fn)(); break;
    case FUNC_CALL_OBJECT: reinterpret_cast<void (*)(Obj*)>(f->fn)(o); break;
    case FUNC_CALL_OBJECT_STATE: reinterpret_cast<void (*)(Obj*, DrawState*)>(f->fn)(o, ds); break;
    default: break;
  }
}

Res* DepthProgram(const ObjDisp* d) {
  return ResFind(nullptr, (d->dispFlags & DISPF_SKINNED) ? "shaderS_sk" : "shaderS", RES_SHADERPROGRAM, nullptr);
}

// The current program's callbacks on one object: uniforms, the draw routine, after-draw.
void DrawWithCurrent(Obj* o, const Pass* p) {
  Res* current = ShaderCurrent();
  ShaderProgram* sp = ShaderPayload(current);
  if (!sp) return;
  if (sp->setUniforms) sp->setUniforms(current, o, p->ds, p->arg);
  if (sp->draw) sp->draw(current, o, p->ds, p->arg);
  if (sp->afterDraw) sp->afterDraw(current, o, p->ds, p->arg);
}

void DrawDisp(Obj* o, const Pass* p) {
  auto* d = reinterpret_cast<ObjDisp*>(o);
  Res* program = static_cast<Res*>(d->shader);
  if (p->flags & DRAW_PASS_DEPTH_ONLY) program = DepthProgram(d);
  if (program != ShaderCurrent()) ShaderUse(program, nullptr, p->ds, 0);
  if (d->dispKind == DISP_KIND_MESH) DrawWithCurrent(o, p);
  else if (d->dispKind == DISP_KIND_GROUP) DrawSkinnedGroup(p->ds, o, p->arg, p->flags);
}

enum { EMITTER_OBJECTS = 3 };  // object particles are display objects of their own

bool SameBatch(const PartBatch* b, const PartEmitter* e) {
  return b->texture == e->textureId && b->blendmode == e->blendmode && b->shaderFX == e->shaderFX &&
         b->twoSided == e->twoSided;
}

void AddEmitter(Obj* o, Pass* p) {
  PartEmitter* e = &reinterpret_cast<ObjPartEmitter*>(o)->e;
  PartBatch* b = p->batch;
  if (e->type == EMITTER_OBJECTS || !b || !b->vertices) return;
  if (!SameBatch(b, e)) {
    gHooks.particleDrawBatch(b, p->ds);
    b->count = 0;
    b->texture = e->textureId;
    b->blendmode = e->blendmode;
    b->shaderFX = e->shaderFX;
    b->twoSided = e->twoSided;
  }
  void* at = static_cast<uint8_t*>(b->vertices) + size_t(b->count) * PART_QUAD_BYTES;
  int n = gHooks.particleBuild(e, at, b->capacity - b->count);
  if (n >= 0) b->count += n;  // an emitter that does not fit is not drawn this frame
}

void DrawEntry(Obj* o, Pass* p) {
  int kind = o->lnk.sub;
  if (kind != OBJ_DISP && kind != OBJ_PARTEMITTER) FixedPipeline(p->ds);
  if (kind != OBJ_PARTEMITTER) FlushParticles(p);
  switch (kind) {
    case OBJ_STR: DrawTextObject(p->ds, o, 0); break;
    case OBJ_TXT: DrawTextPanel(o); break;
    case OBJ_FUNC: CallFunc(o, p->ds); break;
    case OBJ_DISP: DrawDisp(o, p); break;
    case OBJ_PARTEMITTER: AddEmitter(o, p); break;
    default: break;
  }
}

// ---- The frame -------------------------------------------------------------------------------------

RenderTexture* MainTarget() { return DrawGetTarget(DRAW_TARGET_MAIN); }
bool MainValid() {
  RenderTexture* t = MainTarget();
  return t && t->ready;
}

// The main target's first attachment; the screen's back buffer while the world is drawn there.
void WorldDrawBuffer() { glDrawBuffer(MainValid() ? GL_COLOR_ATTACHMENT0 : GL_BACK); }

void CullAndSort(int n) {
  RenderList* l = DrawGetList(n);
  DrawListCull(l);
  DrawListSort(l);
}

// Without the colour-correction program the main target is copied as it is.
void CopyWithoutProgram(DrawState* ds) {
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, MainTarget()->colour[0]);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  ds->boundTexture = MainTarget()->colour[0];
  ds->textureEnable = 1;
  ds->textureEnvMode = GL_REPLACE;
}

// The main target onto the screen through the colour correction. While the world was drawn onto
// the screen itself there is nothing to copy: only the depth and stencil are cleared, so that the
// overlays start as they would over the composite.
void Composite(DrawState* ds) {
  bool valid = MainValid();
  DrawBindRenderTarget(nullptr);
  DrawSetFullscreenOrtho();
  if (valid) {
    DrawClear(DRAW_CLEAR_COLOUR | DRAW_CLEAR_DEPTH | DRAW_CLEAR_STENCIL, ds);
    Res* correct = ShaderSlotProgram(SHADER_ROW_105);
    ShaderUse(correct, nullptr, ds, 0);
    if (!ShaderPayload(correct)) CopyWithoutProgram(ds);
    DrawFullscreenQuad();
  } else {
    DrawClear(DRAW_CLEAR_DEPTH | DRAW_CLEAR_STENCIL, ds);
  }
  ShaderUse(nullptr, nullptr, ds, 0);
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_TEXTURE_2D);
}

void WorldStart(DrawState* ds) {
  CullAndSort(0);
  CullAndSort(1);
  glClearColor(0, 0, 0, 0);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthRange(0, 1);
  DrawBindRenderTarget(MainTarget());
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  WorldDrawBuffer();
  DrawStateDefaults(ds);
  glClearColor(0, 0, 0, 0);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glutPostRedisplay();
  ds->textTexture = 0;
  ds->flags = ds->pass = 0;
  WorldDrawBuffer();
  ShaderUse(nullptr, nullptr, ds, 0);
  RenderList* world = DrawGetList(0);
  CamApply(&world->camera, ds);
  VidSetCamera(&world->camera);
  DrawFogBegin(ds);
  glActiveTexture(GL_TEXTURE0);
  DrawListRender(world, ds);
  // Without the main target the bloom would draw its passes over the world on the screen.
  if (MainValid()) gBloomPass(ds, 1);
  CamApply(&world->camera, ds);
  DrawListRender(DrawGetList(1), ds);
  if (gHooks.renderHook(ds) < 0) Composite(ds);
}

void SimpleStart(DrawState* ds) {
  RenderList* world = DrawGetList(0);
  DrawBindRenderTarget(nullptr);
  ShaderUse(nullptr, nullptr, ds, 0);
  CamApply(&world->camera, ds);
  VidSetCamera(&world->camera);
  DrawFogBegin(ds);
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_TEXTURE_2D);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(0, 0, 0, 0);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDepthRange(0, 1);
  DrawClear(DRAW_CLEAR_COLOUR | DRAW_CLEAR_DEPTH | DRAW_CLEAR_STENCIL, ds);
}

enum { FIRST_OVERLAY = 2 };

void Overlays(DrawState* ds) {
  ds->pass = 1;
  ds->textTexture = 0;
  ds->boundTexture = ds->texture0 = ds->texture1 = ds->texture2 = 0;
  DrawBindRenderTarget(nullptr);
  ShaderUse(nullptr, nullptr, ds, 0);
  for (int k = FIRST_OVERLAY; k < DRAW_LISTS; k++) {
    RenderList* l = DrawGetList(k);
    if (l->count == 0) {
      ds->pass++;  // an empty layer still counts, so list k is always drawn in pass k
      continue;
    }
    DrawListCull(l);
    DrawListSort(l);
    CamApply(&l->camera, ds);
    DrawDepthStateForCamera(&l->camera);
    DrawFogReset(ds);
    DrawListRender(l, ds);
  }
  DrawSwap();
}

}  // namespace

int DrawLinkNextPassProgram() {
  // In the order the frame first uses them.
  static const int kRows[] = {SHADER_ROW_102, SHADER_ROW_103B, SHADER_ROW_0, SHADER_ROW_105};
  for (int row : kRows)
    if (ShaderLinkIfPending(ShaderSlotProgram(row))) return 1;
  return 0;
}

void DrawSetHooks(const DrawHooks* h) {
  HookInstall(gHooks, kDefaults, h, &DrawHooks::renderHook, &DrawHooks::particleBuild,
              &DrawHooks::particleDrawBatch);
}

void DrawSetBloomPass(DrawBloomPass pass) { gBloomPass = pass ? pass : DrawBloom; }

int DrawListRenderPass(RenderList* l, DrawState* ds, intptr_t passArg, int flags) {
  Pass p = {ds, passArg, flags, ObjGetEffectPool()};
  PartBatchReset();  // nothing pending from an earlier list
  if (!l || !l->entries) return 0;
  for (int i = 0; i < l->count; i++) {
    const RenderListEntry& e = l->entries[i];
    if (e.cullResult < 0) break;  // the comparators put every culled entry at the end
    if (e.object) DrawEntry(e.object, &p);
  }
  FlushParticles(&p);
  return 0;
}

int DrawListRender(RenderList* l, DrawState* ds) { return DrawListRenderPass(l, ds, 0, 0); }

int DrawFrame() {
  WndState* w = WndGetState();
  if (!w || !w->ready) return 0;
  VidState* v = VidGetState();
  v->shadowIntensity = DrawQuantize255(v->shadowIntensity);
  ShaderInputs* in = ShaderGetInputs();
  in->shadowIntensity = v->shadowIntensity;  // one value: the uniforms read theirs
  DrawPostFxValues fx = DrawGetPostFx();
  in->glowThresholdScale = fx.glowThresholdFactor;
  in->glowRampScale = fx.glowRampFactor;
  in->inBlack = fx.levelsInBlack;
  in->inWhite = fx.levelsInWhite;
  DrawState ds = {};
  if (DrawGetList(0)->count == 0 && DrawGetList(1)->count == 0) SimpleStart(&ds);
  else WorldStart(&ds);
  Overlays(&ds);
  return 0;
}
