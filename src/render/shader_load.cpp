// Loading shader programs: the game start's load of every program, one program from its
// description file (sources compiled with the prelude, shared between programs, attributes bound,
// initial uniforms read), the program record filled from the definition table, and the link with
// the initial uniforms set at the program's first use.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>
#include <initializer_list>
#include <cstring>

#include "cmdlang/res.h"
#include "core/base/bstr.h"
#include "core/base/dlist.h"
#include "core/cryptstream.h"
#include "core/mem.h"
#include "core/sys.h"
#include "core/text.h"
#include "core/wnd.h"
#include "cmdlang/resp_render.h"
#include "render/shader.h"
#include "render/shader_gl.h"
#include "render/shader_local.h"

namespace {

constexpr char kKeyName[] = "Name:";
constexpr char kKeyDescr[] = "Descr:";
constexpr char kKeyVert[] = "VertShader:";
constexpr char kKeyFrag[] = "FragShader:";
constexpr char kKeyVertData[] = "VertData:";
constexpr char kKeyUniformData[] = "UniformData:";

void* ListAlloc(size_t n) { return MemAlloc(n); }
void ListFree(void* p) { MemFree(p); }

// A program name names a file of the shader folder: no separator, no "..".
bool PlainName(const char* name) {
  if (!name[0] || strlen(name) >= SHADER_TEXT_SIZE) return false;
  return !strchr(name, '/') && !strchr(name, '\\') && strcmp(name, "..") != 0 &&
         strcmp(name, ".") != 0;
}

// A source file name stays below the shader folder: not absolute, no ".." part, no backslash.
bool NameBelowFolder(const char* name) {
  if (!name[0] || name[0] == '/' || strchr(name, '\\')) return false;
  for (const char* p = name; *p;) {
    const char* e = strchr(p, '/');
    size_t n = e ? size_t(e - p) : strlen(p);
    if (n == 2 && p[0] == '.' && p[1] == '.') return false;
    p += n + (e ? 1 : 0);
  }
  return true;
}

Res* FindGroup(const char* name) { return ResFind(nullptr, name, RES_GROUP, nullptr); }

N2* ListOf(Res* group) { return group ? ResKids(group) : &ResGetState()->root; }

// What one load holds, so that every way out frees and reports the same.
struct Load {
  const char* name;
  char* text = nullptr;
  int length = 0;
  char* source = nullptr;
  uint32_t shader = 0;   // the shader object being handled, not yet in a record
  uint32_t program = 0;
  DList records = {};
  ShaderInitialUniform* initial = nullptr;
  int initialCount = 0;
};

uint32_t CurrentGlProgram() {
  ShaderProgram* p = ShaderPayload(ShaderCurrent());
  return p ? p->glProgram : 0;
}

int Fail(Load& L, int code) {
  gShaderGl.useProgram(CurrentGlProgram());
  SysLog("Failed to load shader: %s (ec=%d, shdr=%d, prgm=%d)\n", L.name, code, int(L.shader),
         int(L.program));
  if (L.program) gShaderGl.deleteProgram(L.program);
  if (L.shader) gShaderGl.deleteShader(L.shader);
  L.program = L.shader = 0;
  return code;
}

void Release(Load& L) {
  MemFree(L.text);
  MemFree(L.source);
  MemFree(L.initial);
  L.text = L.source = nullptr;
  L.initial = nullptr;
  DListClear(&L.records);
}

// The next word of a value: spaces skipped, the run up to a space copied (cut to 63 characters).
const char* NextWord(const char* p, char* out) {
  while (*p == ' ') p++;
  int n = 0;
  for (; *p && *p != ' '; p++)
    if (n < SHADER_WORD_SIZE - 1) out[n++] = *p;
  out[n] = 0;
  return p;
}

// A source file read and compiled into L.shader: 0 or a code.
int CompileFile(Load& L, int kind, const char* path) {
  int len = 0;
  int rc = FsReadCipherFile(path, &L.source, &len);
  if (rc < 0) return rc;
  uint32_t type = kind == SHADER_VERTEX ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER;
  rc = ShaderCompile(&L.shader, L.source, type);
  MemFree(L.source);
  L.source = nullptr;
  return rc < 0 ? SHADER_ERR_BUILD : 0;
}

// A new shader record for a source file, compiled. 0 with *out, or a code (L.shader is the
// object being handled when the record cannot be made).
int MakeSource(Load& L, int kind, const char* fileName, const char* path, Res* group, Res** out) {
  int rc = CompileFile(L, kind, path);
  if (rc < 0) return rc;
  Res* r = nullptr;
  rc = ResAlloc(&r, RES_SHADER, sizeof(Res) + sizeof(ShaderSource), RESA_NO_LINK, fileName);
  if (rc < 0) return rc;
  auto* s = reinterpret_cast<ShaderSource*>(r + 1);
  memset(s, 0, sizeof(*s));
  s->kind = uint8_t(kind);
  StrCopy(s->path, path, sizeof(s->path));
  s->glShader = L.shader;
  r->data = s;
  L.shader = 0;
  NodeListAppend(ListOf(group), &r->lnk);
  *out = r;
  return 0;
}

// Step over every line of one key: each names a source, found among the loaded ones or loaded.
int CollectSources(Load& L, int kind, const char* key, Res* group) {
  for (int at = 0;;) {
    char value[SHADER_FILE_NAME_SIZE];
    int next = TextFindLine(L.text, L.length, at, value, sizeof(value), key, 1);
    if (next < 0) return 0;
    at = next;
    if (!NameBelowFolder(value)) return SHADER_ERR_BAD_NAME;
    char path[SHADER_PATH_SIZE];
    StrFormat(path, sizeof(path), "%s/%s", kShaderFolder, value);
    Res* r = ShaderFindSource(kind, path);
    if (!r) {
      int rc = MakeSource(L, kind, value, path, group, &r);
      if (rc < 0) return rc;
    } else if (auto* s = static_cast<ShaderSource*>(r->data); s && !s->glShader) {
      // Given back after the links of the programs that had it: built again for this one.
      if (int rc = CompileFile(L, kind, path); rc < 0) return rc;
      s->glShader = L.shader;
      L.shader = 0;
    }
    if (!DListPushBack(&L.records, r, 0)) return Q7_ERR_NO_MEMORY;
  }
}

int AttachSources(Load& L) {
  for (DListNode* n = L.records.first; n; n = n->next) {
    Res* r = static_cast<Res*>(n->data);
    auto* s = r ? static_cast<ShaderSource*>(r->data) : nullptr;
    if (!s) return SHADER_ERR_BUILD;
    gShaderGl.attachShader(L.program, s->glShader);
  }
  return 0;
}

int BindAttributes(Load& L) {
  for (int at = 0;;) {
    char value[SHADER_LINE_MAX + 1], attr[SHADER_WORD_SIZE], index[SHADER_WORD_SIZE];
    int next = TextFindLine(L.text, L.length, at, value, sizeof(value), kKeyVertData, 1);
    if (next < 0) return 0;
    at = next;
    NextWord(NextWord(value, attr), index);
    if (!attr[0] || !index[0]) return SHADER_ERR_BUILD;
    gShaderGl.bindAttribLocation(L.program, GLuint(atoi(index)), attr);
  }
}

// The "UniformData:" lines, checked and kept for the link.
int ReadInitialUniforms(Load& L) {
  int lines = 0;
  char value[SHADER_LINE_MAX + 1];
  for (int at = 0; (at = TextFindLine(L.text, L.length, at, value, sizeof(value), kKeyUniformData,
                                      1)) >= 0;)
    lines++;
  if (lines == 0) return 0;
  L.initial = static_cast<ShaderInitialUniform*>(MemAlloc(sizeof(ShaderInitialUniform) * lines));
  if (!L.initial) return Q7_ERR_NO_MEMORY;
  for (int at = 0;;) {
    char type[SHADER_WORD_SIZE], number[SHADER_WORD_SIZE];
    int next = TextFindLine(L.text, L.length, at, value, sizeof(value), kKeyUniformData, 1);
    if (next < 0) return 0;
    at = next;
    ShaderInitialUniform& u = L.initial[L.initialCount];
    memset(&u, 0, sizeof(u));
    NextWord(NextWord(NextWord(value, type), u.name), number);
    if (!type[0] || !u.name[0] || !number[0]) return SHADER_ERR_BUILD;
    if (strncmp(type, "int", 3) == 0) {
      u.i = int32_t(strtol(number, nullptr, 10));
    } else if (strncmp(type, "float", 5) == 0) {
      u.isFloat = 1;
      u.f = float(strtod(number, nullptr));
    } else {
      return SHADER_ERR_BUILD;
    }
    L.initialCount++;
  }
}

void SetInitialUniforms(uint32_t program, const ShaderInitialUniform* list, int count) {
  for (int i = 0; i < count; i++) {
    const ShaderInitialUniform& u = list[i];
    GLint loc = gShaderGl.getUniformLocation(program, u.name);
    if (loc < 0) {
      DrawCheckGLError("Shader Load");
      continue;
    }
    if (u.isFloat) gShaderGl.uniform1fv(loc, 1, &u.f);
    else gShaderGl.uniform1iv(loc, 1, &u.i);
  }
}

// The program's attached sources, counted as used until its link. Past the table's size a source
// is not counted: it stays while the process runs, as every source did.
void KeepSources(Load& L, ShaderProgram* p) {
  for (DListNode* n = L.records.first; n && p->sourceCount < SHADER_PROGRAM_SOURCES; n = n->next) {
    Res* r = static_cast<Res*>(n->data);
    static_cast<ShaderSource*>(r->data)->users++;
    p->sources[p->sourceCount++] = r;
  }
}

// After the link (made or failed): the program's sources detached, and deleted where no program
// waiting for its link has them. A later load builds a deleted one again.
void GiveBackSources(ShaderProgram* p) {
  for (int i = 0; i < p->sourceCount; i++) {
    auto* s = static_cast<ShaderSource*>(p->sources[i]->data);
    if (!s || !s->glShader) continue;
    gShaderGl.detachShader(p->glProgram, s->glShader);
    if (--s->users > 0) continue;
    gShaderGl.deleteShader(s->glShader);
    s->glShader = 0;
  }
  p->sourceCount = 0;
}

// Sources attached, attributes bound and the initial uniforms read; the link waits for the first
// use.
int BuildProgram(Load& L) {
  if (int rc = AttachSources(L); rc < 0) return rc;
  if (int rc = BindAttributes(L); rc < 0) return rc;
  return ReadInitialUniforms(L);
}

int LoadProgram(Load& L, Res** out) {
  if (!PlainName(L.name)) return SHADER_ERR_BAD_NAME;
  Res* group = FindGroup(kShaderGroup);
  char path[SHADER_PATH_SIZE];
  StrFormat(path, sizeof(path), "%s/%s.shader", kShaderFolder, L.name);
  int rc = FsReadCipherFile(path, &L.text, &L.length);
  if (rc < 0) return rc;
  L.length--;  // the reader counts the terminator
  char name[SHADER_TEXT_SIZE] = {}, descr[SHADER_TEXT_SIZE] = {};
  if (TextFindLine(L.text, L.length, 0, name, sizeof(name), kKeyName, 1) < 0)
    return SHADER_ERR_NO_NAME;
  if (L.text[0]) {
    if ((rc = CollectSources(L, SHADER_VERTEX, kKeyVert, group)) < 0) return rc;
    if ((rc = CollectSources(L, SHADER_FRAGMENT, kKeyFrag, group)) < 0) return rc;
  }
  if (L.records.count > 0 && (L.program = gShaderGl.createProgram()) != 0)
    if ((rc = BuildProgram(L)) < 0) return rc;
  TextFindLine(L.text, L.length, 0, descr, sizeof(descr), kKeyDescr, 1);
  Res* r = nullptr;
  rc = ShaderAddProgram(&r, name, descr, L.program);
  if (rc < 0) return rc;
  ShaderProgram* p = ShaderPayload(r);
  p->linkPending = L.program ? 1 : 0;
  if (p->linkPending) KeepSources(L, p);
  StrCopy(p->loadName, L.name, sizeof(p->loadName));
  p->initial = L.initial;
  p->initialCount = L.initialCount;
  L.initial = nullptr;
  L.program = 0;  // the record owns it
  if (out) *out = r;
  return 0;
}

}  // namespace

int ShaderLoadProgram(Res** out, const char* name) {
  if (!name) return SHADER_ERR_BAD_NAME;
  Load L;
  L.name = name;
  DListInit(&L.records);
  DListSetAllocator(&L.records, ListAlloc, ListFree);
  int rc = LoadProgram(L, out);
  if (rc < 0) rc = Fail(L, rc);
  Release(L);
  return rc;
}

int ShaderLinkProgram(Res* program) {
  ShaderProgram* p = ShaderPayload(program);
  if (!p || !p->linkPending) return 0;
  p->linkPending = 0;
  gShaderGl.linkProgram(p->glProgram);
  GLint linked = GL_FALSE;
  gShaderGl.getProgramiv(p->glProgram, GL_LINK_STATUS, &linked);
  GiveBackSources(p);
  int rc = 0;
  if (linked != GL_TRUE) {
    SysLog("Failed to load shader: %s (ec=%d, shdr=0, prgm=%d)\n", p->loadName, SHADER_ERR_BUILD,
           int(p->glProgram));
    gShaderGl.deleteProgram(p->glProgram);
    p->glProgram = 0;
    rc = SHADER_ERR_BUILD;
  } else {
    gShaderGl.useProgram(p->glProgram);
    SetInitialUniforms(p->glProgram, p->initial, p->initialCount);
    gShaderGl.useProgram(CurrentGlProgram());
  }
  MemFree(p->initial);
  p->initial = nullptr;
  p->initialCount = 0;
  WndReleaseDriverCode();  // the link built the program's first variant
  return rc;
}

int ShaderLinkIfPending(Res* program) {
  ShaderProgram* p = ShaderPayload(program);
  if (!p || !p->linkPending) return 0;
  ShaderLinkProgram(program);
  return 1;
}

int ShaderAddProgram(Res** out, const char* name, const char* description, uint32_t glProgram) {
  Res* group = FindGroup(kShaderProgramGroup);
  Res* r = nullptr;
  int rc = ResAlloc(&r, RES_SHADERPROGRAM, sizeof(Res) + sizeof(ShaderProgram),
                    RESA_KIDS | RESA_NO_LINK, name);
  if (rc < 0) return rc;
  NodeListAppend(ListOf(group), &r->lnk);
  auto* p = reinterpret_cast<ShaderProgram*>(r + 1);
  memset(p, 0, sizeof(*p));
  r->data = p;
  p->glProgram = glProgram;
  p->sortKey = SHADER_SORT_KEY_DEFAULT;
  memset(p->lightSlots, -1, sizeof(p->lightSlots));
  StrCopy(p->companion, kShaderDefaultCompanion, sizeof(p->companion));
  if (const ShaderProgramDef* d = ShaderFindProgramDef(name)) {
    p->sortKey = uint8_t(d->sortKey);
    p->bind = d->bind;
    p->unbind = d->unbind;
    p->setUniforms = d->setUniforms;
    p->draw = d->draw;
    p->afterDraw = d->afterDraw;
    StrCopy(p->companion, d->companion, sizeof(p->companion));
    if (d->lightSlots) memcpy(p->lightSlots, d->lightSlots, sizeof(p->lightSlots));
  }
  if (description) StrCopy(p->description, description, sizeof(p->description));
  if (out) *out = r;
  return 0;
}

int ShaderCompile(uint32_t* out, const char* source, uint32_t shaderType) {
  if (!out) return SHADER_COMPILE_NO_OUT;
  GLuint s = gShaderGl.createShader(shaderType);
  if (!s) return SHADER_COMPILE_NO_OBJECT;
  const GLchar* texts[2] = {ShaderPrelude(), source ? source : ""};
  gShaderGl.shaderSource(s, 2, texts, nullptr);
  gShaderGl.compileShader(s);
  GLint ok = GL_FALSE;
  gShaderGl.getShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    gShaderGl.deleteShader(s);
    *out = 0;
    return SHADER_COMPILE_FAILED;
  }
  *out = s;
  return 0;
}

Res* ShaderFindSource(int kind, const char* path) {
  if (!path) return nullptr;
  for (int i = 0;; i++) {
    int nth = i;
    Res* r = ResFind(nullptr, nullptr, RES_SHADER, &nth);
    if (!r) return nullptr;
    auto* s = static_cast<const ShaderSource*>(r->data);
    if (s && s->kind == kind && strcmp(s->path, path) == 0) return r;
  }
}

int ShaderInitAll() {
  if (!ShaderPrelude()[0]) ShaderBuildPrelude();
  for (const char* g : {kShaderGroup, kShaderProgramGroup}) {
    Res* r = nullptr;
    int rc = ResAlloc(&r, RES_GROUP, sizeof(Res), RESA_KIDS, g);
    if (rc < 0) return rc;
  }
  ShaderLoadSlot* slots = ShaderLoadSlots();
  for (int i = 0; i < SHADER_PROGRAMS; i++) {
    ShaderLoadSlot& s = slots[i];
    s.program = nullptr;
    if (s.load) ShaderLoad(&s.program, s.name);
    else ShaderAddProgram(&s.program, s.name, s.description, 0);
  }
  return 0;
}

int ShaderGetProgramHandle(const char* name) {
  Res* r = name ? ResFind(nullptr, name, RES_SHADERPROGRAM, nullptr) : nullptr;
  if (!r || !r->data) return -1;
  ShaderLinkProgram(r);
  return int(static_cast<ShaderProgram*>(r->data)->glProgram);
}

int ShaderGetUniformLocation(uint32_t program, const char* name) {
  return gShaderGl.getUniformLocation(program, name);
}
int ShaderGetAttribLocation(uint32_t program, const char* name) {
  return gShaderGl.getAttribLocation(program, name);
}
void ShaderUseProgramObject(uint32_t handle) { gShaderGl.useProgramObjectARB(handle); }
