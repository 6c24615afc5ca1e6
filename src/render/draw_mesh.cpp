// Mesh drawing per shader program: fourteen draw routines that share one pattern and differ in
// the per-object state they apply and the vertex arrays they point (a table of their steps), and
// the drawing of skinned groups whose parts share one skeleton. Every state change consults the
// draw state first, so that a run of like objects costs only its arrays and its draw call, or
// one display-list replay.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstring>

#include "render/draw.h"
#include "render/draw_mesh.h"
#include "render/shader.h"
#include "render/vid.h"

namespace {

// Draws a mesh object along one shared path, Draw, steered by a constant Routine record for each
// shader program. Draw settles the object's state, pushes its matrices, sends the geometry through
// ListedSubmit and Submit, then pops what it pushed. The blend, culling, fog, shininess and
// texture setters compare with DrawState before calling GL, so code that changes such state
// elsewhere must keep DrawState in step, or a needed call is skipped. The group functions send one
// skeleton and push one world matrix, then run the current program's callbacks on the parts.
enum : uint32_t {
  DISP_BLEND = 0x40,
  DISP_BONES_FROM_GROUP = 0x1000,  // the parts' bones come from the group's uniform
};

// Picks the object's list handle that ListedSubmit uses. The depth routines record no texture
// coordinates or colours, so they cannot share a list with the main routines.
enum List : uint8_t { LIST_NONE, LIST_MAIN, LIST_DEPTH };

enum : uint16_t {
  ARR_NORMALS = 0x1,
  ARR_SET0 = 0x2,
  ARR_SET1 = 0x4,
  ARR_POSITIONS = 0x8,
  ARR_EXTRA = 0x10,  // generic attribute 1
  ARR_SKIN = 0x20,   // generic attributes 4 and 5
};

// The constants below fill these fields by position, so a field added or moved here must be moved
// in them too. A false for blend, twoSided, fog or shininess skips the step rather than turning
// the state off: the draw takes that state as it finds it.
struct Routine {
  bool skin, blend, twoSided, fog, shininess;
  uint8_t units;        // texture units bound: 0 none, else 1 to 3
  uint8_t matrixUnits;  // texture matrices applied: 0, 1 or 2
  List list;
  bool buffers, colour;
  uint16_t arrays;
  bool arraysOnly;      // client memory only: no buffers, no list, always glDrawArrays
};

constexpr uint16_t kTex = ARR_SET0 | ARR_POSITIONS;
constexpr uint16_t kLit = ARR_NORMALS | ARR_SET0 | ARR_POSITIONS;

const Routine kS = {false, false, false, false, false, 0, 0, LIST_DEPTH, true, false, ARR_POSITIONS, false};
const Routine kSSk = {true, false, false, false, false, 0, 0, LIST_DEPTH, true, false, ARR_POSITIONS | ARR_SKIN, false};
const Routine kC = {false, true, false, false, false, 0, 0, LIST_MAIN, true, true, ARR_POSITIONS, false};
const Routine kCSk = {true, true, false, false, false, 0, 0, LIST_MAIN, true, true, ARR_POSITIONS | ARR_SKIN, false};
const Routine k0 = {false, true, true, true, false, 1, 1, LIST_MAIN, true, true, kTex, false};
const Routine k0Sk = {true, false, false, true, false, 1, 1, LIST_MAIN, true, true, kTex | ARR_SKIN, false};
const Routine k2 = {false, false, true, true, false, 2, 2, LIST_MAIN, true, true, kTex | ARR_SET1, false};
const Routine k2Sk = {true, false, false, true, false, 2, 2, LIST_MAIN, true, true, kTex | ARR_SET1 | ARR_SKIN, false};
const Routine k3 = {false, true, false, true, true, 1, 1, LIST_MAIN, true, true, kLit, false};
// Two textures are bound, but only unit 0 gets the object's texture matrix.
const Routine k3Sk = {true, false, false, true, true, 2, 1, LIST_MAIN, true, true, kLit | ARR_SKIN, false};
const Routine k5 = {false, false, false, true, true, 2, 1, LIST_MAIN, true, true, kLit | ARR_EXTRA, false};
const Routine k5Sk = {true, false, false, true, true, 2, 1, LIST_MAIN, true, true, kLit | ARR_EXTRA | ARR_SKIN, false};
// Three textures are bound while only coordinate set 0 is pointed and only unit 0's matrix
// changes.
const Routine k100 = {false, true, false, false, false, 3, 1, LIST_NONE, false, true, kTex, true};
// With colour false, neither the constant colour nor the colour array is touched, so the draw uses
// what is current.
const Routine kTexArrays = {false, true, false, true, false, 1, 1, LIST_NONE, false, false, kTex, true};

// Gives null for a null object and for other subtypes, so callers need only test the result.
ObjDisp* DispOf(Obj* o) { return o && o->lnk.sub == OBJ_DISP ? reinterpret_cast<ObjDisp*>(o) : nullptr; }

void SkinUniform(const ObjRenderData& rd) {
  if (!rd.skinUniform[0] || !rd.skinMatrices) return;
  ShaderUniform u{};
  // The whole array is copied, so ShaderUniform's name must be at least as large as skinUniform.
  memcpy(u.name, rd.skinUniform, sizeof(rd.skinUniform));
  u.type = rd.skinUniformKind;
  u.count = rd.skinJointCount;
  // Only the address travels, as an integer, so the matrices must stay in place during the call.
  u.value = reinterpret_cast<intptr_t>(rd.skinMatrices);
  ShaderSetUniform(&u);
}

void Blend(bool on, DrawState* ds) {
  if (on && !ds->blendOn) {
    ds->blendOn = 1;
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Without depth writes, a blended surface does not hide what is drawn behind it afterwards.
    // The opaque branch must restore them, or later solid objects would leave no depth.
    glDepthMask(GL_FALSE);
  } else if (!on && ds->blendOn) {
    ds->blendOn = 0;
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
  }
}

void TwoSided(bool on, DrawState* ds) {
  if (on && !(ds->flags & DRAWF_CULL_OFF)) {
    glDisable(GL_CULL_FACE);
    ds->flags |= DRAWF_CULL_OFF;
  } else if (!on && (ds->flags & DRAWF_CULL_OFF)) {
    glEnable(GL_CULL_FACE);
    ds->flags &= uint16_t(~DRAWF_CULL_OFF);
  }
}

void Fog(int fog, DrawState* ds) {
  if (uint8_t(fog) == ds->fogState) return;
  if (fog && ds->pass == 1) {
    const VidState* v = VidGetState();
    glEnable(GL_FOG);
    glFogf(GL_FOG_START, v->fogStart);
    glFogf(GL_FOG_END, v->fogEnd);
  } else {
    DrawFogReset(ds);
  }
  // Stores what was asked for, not whether GL fog is on. Outside pass 1 a fogged object gets the
  // reset, which zeroes fogState; writing 1 here lets the next fogged object return early instead
  // of resetting again.
  ds->fogState = uint8_t(fog);
}

void Shininess(float s, DrawState* ds) {
  // NaN equals nothing, so it is sent each time and never counts as cached.
  if (s == ds->shininess && !std::isnan(s)) return;
  glMaterialf(GL_FRONT, GL_SHININESS, s);
  ds->shininess = s;
}

void BindUnit(int unit, uint32_t texture, uint32_t* cached, DrawState* ds) {
  if (*cached == texture) return;
  glActiveTexture(GLenum(GL_TEXTURE0 + unit));
  glBindTexture(GL_TEXTURE_2D, texture);
  *cached = texture;
  // Unit 0 is made active again below, so boundTexture follows unit 0. The cache must be written
  // first: binding 7 to unit 0 makes both fields 7, while binding 9 to unit 1 leaves boundTexture
  // at unit 0's texture.
  ds->boundTexture = ds->texture0;
  glActiveTexture(GL_TEXTURE0);
}

void Textures(const ObjRenderData& rd, int units, DrawState* ds) {
  // One cache slot per unit, so units must not exceed 3.
  uint32_t* cached[3] = {&ds->texture0, &ds->texture1, &ds->texture2};
  for (int u = 0; u < units; u++) BindUnit(u, rd.textures[u], cached[u], ds);
}

// Each texture unit has its own matrix stack, so the push is repeated per unit. PopTextureMatrices
// must get the same unit count and an unchanged texMatrixValid, or the stacks go out of balance.
void PushTextureMatrices(const ObjRenderData& rd, int units) {
  if (!rd.texMatrixValid) return;
  for (int u = 0; u < units; u++) {
    glActiveTexture(GLenum(GL_TEXTURE0 + u));
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    // The row form keeps the rotation's columns as they are stored, with the move after them:
    // GL reads it as the matrix itself. Read transposed, the move became a divisor of the
    // coordinates.
    glMultMatrixf(rd.texMatrix);
  }
  glActiveTexture(GL_TEXTURE0);
  glMatrixMode(GL_MODELVIEW);
}

void PopTextureMatrices(const ObjRenderData& rd, int units) {
  if (!rd.texMatrixValid) return;
  for (int u = 0; u < units; u++) {
    glActiveTexture(GLenum(GL_TEXTURE0 + u));
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
  }
  glActiveTexture(GL_TEXTURE0);
  glMatrixMode(GL_MODELVIEW);
}

// The world matrix (and the billboard); the pushes to pop.
int PushWorld(const ObjRenderData& rd) {
  // The result must equal the pushes made: 0 without a valid matrix, 1 for the world matrix, 2
  // with the billboard, counting on DrawPushBillboard to push once. A billboard without a valid
  // matrix is not applied.
  if (!rd.matrixValid) return 0;
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glMultMatrixf(rd.glModel);
  if (!rd.copyFlag10000) return 1;
  DrawPushBillboard();
  return 2;
}

// The constant colour, set outside any display list so that colour changes and fades show on
// listed objects too; or the colour array.
void Colour(const ObjRenderData& rd, DrawState* ds) {
  if (!rd.colours.data) {
    // An array left enabled by an earlier object would override the constant colour and feed this
    // draw that object's data.
    if (ds->arrays & DRAW_ARRAY_COLOUR) {
      ds->arrays &= ~DRAW_ARRAY_COLOUR;
      glDisableClientState(GL_COLOR_ARRAY);
    }
    if (rd.colourPtr) glColor4fv(rd.colourPtr);
  }
}

// Submit calls this after binding the array buffer, because glColorPointer takes its address
// relative to the buffer bound at that moment.
void ColourArray(const ObjRenderData& rd, DrawState* ds) {
  if (!rd.colours.data) return;
  if (!(ds->arrays & DRAW_ARRAY_COLOUR)) {
    ds->arrays |= DRAW_ARRAY_COLOUR;
    glEnableClientState(GL_COLOR_ARRAY);
  }
  glColorPointer(rd.colours.components, GL_FLOAT, rd.colours.stride, rd.colours.data);
}

void Attrib(int index, const ObjArray& a) {
  glVertexAttribPointer(GLuint(index), a.components, GL_FLOAT, GL_FALSE, a.stride, a.data);
}

// Sets pointers without enabling the arrays; apart from the colour array, they must already be
// enabled when the draw call comes.
void Arrays(const ObjRenderData& rd, uint16_t arrays) {
  if (arrays & ARR_NORMALS) glNormalPointer(GL_FLOAT, rd.normals.stride, rd.normals.data);
  if (arrays & ARR_SET0)
    glTexCoordPointer(rd.texCoords[0].components, GL_FLOAT, rd.texCoords[0].stride, rd.texCoords[0].data);
  if (arrays & ARR_SET1) {
    glActiveTexture(GL_TEXTURE1);
    // glTexCoordPointer acts on the client's active unit, so this selector must return to 0 or the
    // next object's set 0 would land on unit 1.
    glClientActiveTexture(GL_TEXTURE1);
    glTexCoordPointer(rd.texCoords[1].components, GL_FLOAT, rd.texCoords[1].stride, rd.texCoords[1].data);
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
  }
  if (arrays & ARR_POSITIONS)
    glVertexPointer(rd.positions.components, GL_FLOAT, rd.positions.stride, rd.positions.data);
  if (arrays & ARR_EXTRA) Attrib(SHADER_ATTRIB_EXTRA, rd.attribs[0]);
  if (arrays & ARR_SKIN) {
    Attrib(SHADER_ATTRIB_JOINTS, rd.jointIndices);
    Attrib(SHADER_ATTRIB_WEIGHTS, rd.jointWeights);
  }
}

// Steps 11 to 14: buffers, colour array, pointers, the draw call.
void Submit(const ObjRenderData& rd, const Routine& r, DrawState* ds) {
  bool vb = r.buffers && rd.fromBuffer, eb = r.buffers && rd.indicesFromBuffer;
  // Must precede the pointer calls: with a buffer bound they take offsets into it, without one
  // they take client addresses.
  if (vb) glBindBuffer(GL_ARRAY_BUFFER, rd.arrayBuffer);
  if (eb) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, rd.elementBuffer);
  if (r.colour) ColourArray(rd, ds);
  Arrays(rd, r.arrays);
  // The range ends at the last vertex: 24 vertices give 0 to 23. A count of 0 gives 0, since
  // subtracting one would wrap to a huge unsigned value.
  if (rd.indexed && !r.arraysOnly)
    glDrawRangeElements(GLenum(rd.drawMode), 0, GLuint(rd.vertexCount > 0 ? rd.vertexCount - 1 : 0),
                        rd.drawCount, GL_UNSIGNED_INT, rd.indices);
  else
    glDrawArrays(GLenum(rd.drawMode), 0, rd.drawCount);
  // A buffer left bound would make the next object's client addresses read as offsets.
  if (vb) glBindBuffer(GL_ARRAY_BUFFER, 0);
  if (eb) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// The display list to replay, or the drawing recorded into a new one (drawn without one when GL
// gives no name).
void ListedSubmit(ObjRenderData& rd, const Routine& r, DrawState* ds) {
  uint32_t* list = r.list == LIST_DEPTH ? &rd.depthDisplayList : &rd.displayList;
  if (r.list == LIST_NONE || r.arraysOnly || !rd.compile) return Submit(rd, r, ds);
  // The list keeps the vertex data as it was when recorded, so changed arrays show only after the
  // handle is cleared. Matrices, textures and the constant colour are set before this call and
  // still apply to a replay.
  if (*list) return glCallList(*list);
  *list = glGenLists(1);
  // Compiling and executing together also shows the object in the frame that records it.
  if (*list) glNewList(*list, GL_COMPILE_AND_EXECUTE);
  Submit(rd, r, ds);
  if (*list) glEndList();
}

// Returns -1, with no state touched, for anything but a built display object, otherwise 0.
int Draw(const Routine& r, Obj* o, DrawState* ds) {
  ObjDisp* d = DispOf(o);
  if (!d || !d->rd.built) return -1;
  ObjRenderData& rd = d->rd;
  // A part flagged for the group's bones must not send its own, which could replace the skeleton
  // GroupSkeleton has sent.
  if (r.skin && !(d->dispFlags & DISP_BONES_FROM_GROUP)) SkinUniform(rd);
  if (r.blend) Blend(d->dispFlags & DISP_BLEND, ds);
  if (r.twoSided) TwoSided(rd.copyFlag20000 != 0, ds);
  if (r.fog) Fog(rd.fog, ds);
  if (r.shininess) Shininess(rd.shininess, ds);
  Textures(rd, r.units, ds);
  PushTextureMatrices(rd, r.matrixUnits);
  int pushed = PushWorld(rd);
  if (r.colour) Colour(rd, ds);
  ListedSubmit(rd, r, ds);
  // Pops the modelview stack, the mode PushWorld left current, so this comes before
  // PopTextureMatrices switches modes.
  for (int i = 0; i < pushed; i++) glPopMatrix();
  PopTextureMatrices(rd, r.matrixUnits);
  // Runs whichever routine drew, so a two-sided object never leaves culling off for the next one.
  if (ds->flags & DRAWF_CULL_OFF) {
    glEnable(GL_CULL_FACE);
    ds->flags &= uint16_t(~DRAWF_CULL_OFF);
  }
  return 0;
}

// Runs setUniforms, draw and afterDraw in that order, skipping absent ones. The draw callback's
// result is ignored, so afterDraw runs even when nothing was drawn.
void Callbacks(Res* program, Obj* o, DrawState* ds, intptr_t arg, bool uniforms, bool after) {
  ShaderProgram* sp = ShaderPayload(program);
  if (!sp) return;
  if (uniforms && sp->setUniforms) sp->setUniforms(program, o, ds, arg);
  if (sp->draw) sp->draw(program, o, ds, arg);
  if (after && sp->afterDraw) sp->afterDraw(program, o, ds, arg);
}

// Searches direct children only. The list is circular, so the walk ends on returning to its head.
Obj* FirstKid(Obj* o, int sub) {
  if (!ObjHasKids(&o->lnk)) return nullptr;
  N2* head = ObjKids(o);
  for (N2* n = head->next; n != head; n = n->next)
    if (n->type == N2_OBJ && n->sub == sub) return reinterpret_cast<Obj*>(n);
  return nullptr;
}

void GroupSkeleton(Obj* o) {
  auto* sk = reinterpret_cast<ObjSk*>(ObjFindSk(o));
  // Without a skeleton or its matrices nothing is sent, yet the callers still draw the parts.
  if (!sk || !sk->skinMatrix) return;
  ShaderUniform u{};
  strcpy(u.name, "uSkelMats");
  u.type = SHADER_MAT4;
  u.count = sk->jointCount;
  u.value = reinterpret_cast<intptr_t>(sk->skinMatrix[0]);
  ShaderSetUniform(&u);
}

// The parts of a skinned group, in list order; partFlag: only parts with that display flag.
void GroupParts(Obj* group, DrawState* ds, intptr_t arg, uint32_t partFlag) {
  Res* program = ShaderCurrent();
  N2* head = ObjKids(group);
  // The link to the next part is read after the callbacks, so they must not unlink the part being
  // drawn.
  for (N2* n = head->next; n != head; n = n->next) {
    if (n->type != N2_OBJ || n->sub != OBJ_DISP) continue;
    Obj* part = reinterpret_cast<Obj*>(n);
    // With no flag the parts get draw alone, because DrawSkinnedGroup runs the other two callbacks
    // once on the group's object.
    if (!partFlag) Callbacks(program, part, ds, arg, false, false);
    else if (DispOf(part)->dispFlags & partFlag) Callbacks(program, part, ds, arg, true, true);
  }
}

}  // namespace

int DrawMeshShaderS(Res*, Obj* o, DrawState* d, intptr_t) { return Draw(kS, o, d); }
int DrawMeshShaderSSk(Res*, Obj* o, DrawState* d, intptr_t) { return Draw(kSSk, o, d); }
int DrawMeshShaderC(Res*, Obj* o, DrawState* d, intptr_t) { return Draw(kC, o, d); }
int DrawMeshShaderCSk(Res*, Obj* o, DrawState* d, intptr_t) { return Draw(kCSk, o, d); }
int DrawMeshShader0(Res*, Obj* o, DrawState* d, intptr_t) { return Draw(k0, o, d); }
int DrawMeshShader0Sk(Res*, Obj* o, DrawState* d, intptr_t) { return Draw(k0Sk, o, d); }
int DrawMeshShader2(Res*, Obj* o, DrawState* d, intptr_t) { return Draw(k2, o, d); }
int DrawMeshShader2Sk(Res*, Obj* o, DrawState* d, intptr_t) { return Draw(k2Sk, o, d); }
int DrawMeshShader3(Res*, Obj* o, DrawState* d, intptr_t) { return Draw(k3, o, d); }
int DrawMeshShader3Sk(Res*, Obj* o, DrawState* d, intptr_t) { return Draw(k3Sk, o, d); }
int DrawMeshShader5(Res*, Obj* o, DrawState* d, intptr_t) { return Draw(k5, o, d); }
int DrawMeshShader5Sk(Res*, Obj* o, DrawState* d, intptr_t) { return Draw(k5Sk, o, d); }
int DrawMeshShader100(Res*, Obj* o, DrawState* d, intptr_t) { return Draw(k100, o, d); }
int DrawMeshTexturedArrays(Res*, Obj* o, DrawState* d, intptr_t) { return Draw(kTexArrays, o, d); }

void DrawObjectWithProgram(Obj* o, DrawState* ds, intptr_t arg) {
  Callbacks(ShaderCurrent(), o, ds, arg, true, true);
}

void DrawSkinnedGroup(DrawState* ds, Obj* o, intptr_t arg, int) {
  Obj* group = o ? FirstKid(o, OBJ_GRP) : nullptr;
  // Leaves before any uniform or matrix is set when there are no parts.
  if (!group || !ObjHasKids(&group->lnk)) return;
  GroupSkeleton(o);
  Res* program = ShaderCurrent();
  ShaderProgram* sp = ShaderPayload(program);
  if (sp && sp->setUniforms) sp->setUniforms(program, o, ds, arg);
  // The object's world matrix stays pushed for all parts, and a part with its own matrix
  // multiplies onto it. Both setUniforms above and afterDraw below run outside this push.
  int pushed = DispOf(o) ? PushWorld(DispOf(o)->rd) : 0;
  GroupParts(group, ds, arg, 0);
  for (int i = 0; i < pushed; i++) glPopMatrix();
  if (sp && sp->afterDraw) sp->afterDraw(program, o, ds, arg);
}

void DrawSkinnedGroupParts(DrawState* ds, Obj* o, intptr_t arg) {
  Obj* group = o ? FirstKid(o, OBJ_GRP) : nullptr;
  if (!group || !ObjHasKids(&group->lnk)) return;
  GroupSkeleton(o);
  int pushed = DispOf(o) ? PushWorld(DispOf(o)->rd) : 0;
  GroupParts(group, ds, arg, DRAW_PART_SELECTED);
  for (int i = 0; i < pushed; i++) glPopMatrix();
}
