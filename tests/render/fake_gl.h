// A GL of the test's own for the shader module's table: it counts every call by name, keeps the
// arguments the tests look at, and answers like a driver would (object names, compile and link
// status, uniform locations) without any context.
#pragma once
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "render/shader_gl.h"

namespace fakegl {

// Keeps the fake driver's whole state in one shared State, which the captureless lambdas of Table
// reach through S(). A test constructs Scope, which wipes that state and hands the table to
// ShaderSetGl; calls made through the table then raise a count and in some cases record arguments,
// and the test reads them back through S(). Presets such as uniforms or failLink must be set after
// the Scope is built, because its constructor clears them.
struct State {
  std::map<std::string, int> calls;
  std::vector<std::string> order;          // client-array calls in order, as "name arg"
  // Shaders and programs draw from this one counter, so a shader made first is 1 and a program
  // after it 2. It starts at 1 because GL reserves 0 for no object.
  GLuint nextName = 1;
  std::map<GLuint, std::string> sources;   // shader -> its texts joined
  std::map<GLuint, std::vector<GLuint>> attached;
  std::map<std::string, GLint> uniforms;   // name -> location; absent: -1
  std::vector<std::pair<std::string, GLuint>> attribs;  // bound names and indices
  std::vector<GLint> ints;                 // values of uniform1iv
  std::vector<GLfloat> floats;             // values of uniform1fv (count 1)
  // Written by uniform1iv, uniform1fv and uniform2fv; the other uniform calls leave the earlier
  // value standing.
  GLsizei lastCount = 0;
  GLuint program = 0;                      // glUseProgram's last argument
  // Read when the link status is asked for, not in linkProgram, so it has to be set before that
  // query.
  bool failLink = false;
  std::set<GLuint> deletedShaders, deletedPrograms;
  GLenum clientActive = 0x84C0;            // GL_TEXTURE0
  GLenum shade = 0;                        // glShadeModel's last argument; 0 none
  // Assigning a new State brings back the member initialisers, so an added field is reset without
  // a change here.
  void Reset() { *this = State(); }
  // Looks the name up with find, so asking about a call that was not made gives 0 and adds no
  // entry.
  int N(const std::string& name) const {
    auto it = calls.find(name);
    return it == calls.end() ? 0 : it->second;
  }
};

inline State& S() {
  // A static local of an inline function is one object for the whole program, so every test source
  // including this header sees the same state.
  static State s;
  return s;
}

inline void Count(const char* name) { S().calls[name]++; }

inline ShaderGl Table() {
  ShaderGl t = {};
  t.createShader = [](GLenum) -> GLuint { Count("createShader"); return S().nextName++; };
  t.shaderSource = [](GLuint s, GLsizei n, const GLchar* const* texts, const GLint*) {
    Count("shaderSource");
    std::string all;
    // Each text is read up to its terminating zero, as the lengths argument is ignored.
    for (int i = 0; i < n; i++) all += texts[i];
    // Replaces the shader's earlier source, as glShaderSource does.
    S().sources[s] = all;
  };
  t.compileShader = [](GLuint) { Count("compileShader"); };
  // A source holding "#error" does not compile.
  t.getShaderiv = [](GLuint s, GLenum, GLint* out) {
    *out = S().sources[s].find("#error") == std::string::npos ? GL_TRUE : GL_FALSE;
  };
  // The set holds a name once, so a double deletion shows only in the count: 2 calls, 1 entry.
  t.deleteShader = [](GLuint s) { Count("deleteShader"); S().deletedShaders.insert(s); };
  t.createProgram = []() -> GLuint { Count("createProgram"); return S().nextName++; };
  t.attachShader = [](GLuint p, GLuint s) { Count("attachShader"); S().attached[p].push_back(s); };
  t.detachShader = [](GLuint p, GLuint s) {
    Count("detachShader");
    auto& list = S().attached[p];
    for (auto it = list.begin(); it != list.end(); ++it)
      if (*it == s) {
        list.erase(it);
        // The erase has invalidated the iterator, so the loop must end here.
        break;
      }
  };
  t.bindAttribLocation = [](GLuint, GLuint i, const GLchar* name) {
    Count("bindAttribLocation");
    S().attribs.push_back({name, i});
  };
  t.linkProgram = [](GLuint) { Count("linkProgram"); };
  // The queried property is ignored: a log length query would get 1 or 0 as well.
  t.getProgramiv = [](GLuint, GLenum, GLint* out) { *out = S().failLink ? GL_FALSE : GL_TRUE; };
  t.deleteProgram = [](GLuint p) { Count("deleteProgram"); S().deletedPrograms.insert(p); };
  t.useProgram = [](GLuint p) { Count("useProgram"); S().program = p; };
  // Shares the program field with useProgram; only the counts tell which entry point was taken.
  t.useProgramObjectARB = [](GLuint p) { Count("useProgramObjectARB"); S().program = p; };
  t.getUniformLocation = [](GLuint, const GLchar* name) -> GLint {
    Count("getUniformLocation");
    auto it = S().uniforms.find(name);
    // Location 0 is valid, so absence is reported as -1, as GL does for an inactive uniform.
    return it == S().uniforms.end() ? -1 : it->second;
  };
  t.getAttribLocation = [](GLuint, const GLchar*) -> GLint {
    Count("getAttribLocation");
    return -1;
  };
  t.uniform1iv = [](GLint, GLsizei n, const GLint* v) {
    Count("uniform1iv");
    S().lastCount = n;
    // Arrays leave just their count, so ints lists single values in call order.
    if (n == 1) S().ints.push_back(v[0]);
  };
  t.uniform2iv = [](GLint, GLsizei, const GLint*) { Count("uniform2iv"); };
  t.uniform3iv = [](GLint, GLsizei, const GLint*) { Count("uniform3iv"); };
  t.uniform4iv = [](GLint, GLsizei, const GLint*) { Count("uniform4iv"); };
  t.uniform1fv = [](GLint, GLsizei n, const GLfloat* v) {
    Count("uniform1fv");
    S().lastCount = n;
    if (n == 1) S().floats.push_back(v[0]);
  };
  t.uniform2fv = [](GLint, GLsizei n, const GLfloat*) { Count("uniform2fv"); S().lastCount = n; };
  t.uniform3fv = [](GLint, GLsizei, const GLfloat*) { Count("uniform3fv"); };
  t.uniform4fv = [](GLint, GLsizei, const GLfloat*) { Count("uniform4fv"); };
  t.uniform1i = [](GLint, GLint) { Count("uniform1i"); };
  t.uniform2i = [](GLint, GLint, GLint) { Count("uniform2i"); };
  t.uniform3i = [](GLint, GLint, GLint, GLint) { Count("uniform3i"); };
  t.uniform4i = [](GLint, GLint, GLint, GLint, GLint) { Count("uniform4i"); };
  t.uniform1f = [](GLint, GLfloat) { Count("uniform1f"); };
  t.uniform2f = [](GLint, GLfloat, GLfloat) { Count("uniform2f"); };
  t.uniform3f = [](GLint, GLfloat, GLfloat, GLfloat) { Count("uniform3f"); };
  t.uniform4f = [](GLint, GLfloat, GLfloat, GLfloat, GLfloat) { Count("uniform4f"); };
  t.uniformMatrix3fv = [](GLint, GLsizei, GLboolean, const GLfloat*) { Count("uniformMatrix3fv"); };
  t.uniformMatrix3x4fv = [](GLint, GLsizei, GLboolean, const GLfloat*) {
    Count("uniformMatrix3x4fv");
  };
  t.uniformMatrix4x3fv = [](GLint, GLsizei, GLboolean, const GLfloat*) {
    Count("uniformMatrix4x3fv");
  };
  t.uniformMatrix4fv = [](GLint, GLsizei, GLboolean, const GLfloat*) { Count("uniformMatrix4fv"); };
  t.enableClientState = [](GLenum a) {
    Count("enableClientState");
    // Texture coordinate arrays are switched per client unit, so the active unit is part of the
    // entry: array 0x8074 on unit 0x84C0 gives "enable 32884@33984".
    S().order.push_back("enable " + std::to_string(a) + "@" + std::to_string(S().clientActive));
  };
  t.disableClientState = [](GLenum a) {
    Count("disableClientState");
    S().order.push_back("disable " + std::to_string(a) + "@" + std::to_string(S().clientActive));
  };
  t.clientActiveTexture = [](GLenum u) { Count("clientActiveTexture"); S().clientActive = u; };
  t.enableVertexAttribArray = [](GLuint i) {
    Count("enableVertexAttribArray");
    // Generic attributes are chosen by index, not by client texture unit, so no unit is appended.
    S().order.push_back("enableAttrib " + std::to_string(i));
  };
  t.disableVertexAttribArray = [](GLuint i) {
    Count("disableVertexAttribArray");
    S().order.push_back("disableAttrib " + std::to_string(i));
  };
  t.color4f = [](GLfloat, GLfloat, GLfloat, GLfloat) { Count("color4f"); };
  t.shadeModel = [](GLenum m) { Count("shadeModel"); S().shade = m; };
  t.matrixMode = [](GLenum) { Count("matrixMode"); };
  t.activeTexture = [](GLenum) { Count("activeTexture"); };
  t.bindTexture = [](GLenum, GLuint) { Count("bindTexture"); };
  t.texParameteri = [](GLenum, GLenum, GLint) { Count("texParameteri"); };
  t.enable = [](GLenum) { Count("enable"); };
  t.texEnvi = [](GLenum, GLenum, GLint) { Count("texEnvi"); };
  t.loadMatrixf = [](const GLfloat*) { Count("loadMatrixf"); };
  t.loadIdentity = []() { Count("loadIdentity"); };
  return t;
}

// Installs the fake for a scope, fresh, and puts GL's own table back at the end.
class Scope {
 public:
  Scope() {
    S().Reset();
    ShaderGl t = Table();
    ShaderSetGl(&t);
  }
  // Puts back a null table, not the one before, so scopes must not nest. The recorded state stays
  // readable until the next Scope.
  ~Scope() { ShaderSetGl(nullptr); }
};

}  // namespace fakegl
