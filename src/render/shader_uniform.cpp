// Uniforms of the current program by name, through one cache record per program and name; the
// kernel setters of the full-screen passes; the setters by location and by program without cache.
#include <cmath>
#include <cstring>

#include "cmdlang/res.h"
#include "core/text.h"
#include "render/shader.h"
#include "render/shader_gl.h"

namespace {

// Sends uniform values to the current GL program and skips a single int or float that equals the
// last one sent under that name. ShaderSetUniform looks for a cache record among the program's
// child resources, asks GL for the location when there is none, and passes the request to Send;
// the named setters and the kernel setters build requests and go through it. The setters by
// location or by program go straight to GL and leave the cache records as they are. GL writes
// uniforms to the program in use, so ShaderUse has to come first.
constexpr float kSqrtTwoPi = 2.5066283f;

// Filters the children of a program: one that is not RES_UDATA gives null, so its data is not read
// as a cache record.
ShaderUniformCache* CacheOf(Res* r) {
  return (r && ResIsRes(&r->lnk) && r->lnk.sub == RES_UDATA)
             ? static_cast<ShaderUniformCache*>(r->data)
             : nullptr;
}

// Walks the ring of children until it comes back to the head; a null link ends it too. The cast
// from node to Res relies on lnk being the first member of Res.
ShaderUniformCache* FindCache(Res* program, const char* name) {
  if (!ResHasKids(program)) return nullptr;
  N2* head = ResKids(program);
  for (N2* n = head->next; n && n != head; n = n->next) {
    ShaderUniformCache* c = ResIsRes(n) ? CacheOf(reinterpret_cast<Res*>(n)) : nullptr;
    if (c && strncmp(c->request.name, name, SHADER_UNIFORM_NAME_SIZE) == 0) return c;
  }
  return nullptr;
}

// One block holds the resource and, right behind it, the record that data points to, so the two
// share one lifetime. It is linked by hand into the program's child list, where FindCache looks.
int NewCache(Res* program, const ShaderUniform* req, int location, ShaderUniformCache** out) {
  Res* r = nullptr;
  int rc = ResAlloc(&r, RES_UDATA, sizeof(Res) + sizeof(ShaderUniformCache),
                    RESA_NO_LINK | RESA_NO_REGISTER, req->name);
  if (rc < 0) return rc;
  auto* c = reinterpret_cast<ShaderUniformCache*>(r + 1);
  c->location = location;
  c->request = *req;
  // The copied request may fill its name array without a terminator.
  c->request.name[SHADER_UNIFORM_NAME_SIZE - 1] = 0;
  r->data = c;
  NodeListAppend(ResKids(program), &r->lnk);
  *out = c;
  return 0;
}

// The value word has two meanings: for SHADER_INT or SHADER_FLOAT with a count of 1 it is the
// number itself, otherwise the address of the data. Vectors and matrices are addresses even when
// the count is 1.
int Send(int loc, const ShaderUniform& u) {
  const bool single = u.count == 1;
  const auto* f = reinterpret_cast<const GLfloat*>(u.value);
  switch (u.type) {
    case SHADER_INT: {
      GLint v = GLint(u.value);
      gShaderGl.uniform1iv(loc, u.count, single ? &v : reinterpret_cast<const GLint*>(u.value));
      return 0;
    }
    case SHADER_FLOAT: {
      GLfloat v = ShaderWordFloat(u.value);
      gShaderGl.uniform1fv(loc, u.count, single ? &v : f);
      return 0;
    }
    case SHADER_VEC2: gShaderGl.uniform2fv(loc, u.count, f); return 0;
    case SHADER_VEC3: gShaderGl.uniform3fv(loc, u.count, f); return 0;
    case SHADER_VEC4: gShaderGl.uniform4fv(loc, u.count, f); return 0;
    // GL_FALSE means that the data is already column by column; a matrix stored by rows would
    // arrive transposed.
    case SHADER_MAT3: gShaderGl.uniformMatrix3fv(loc, u.count, GL_FALSE, f); return 0;
    case SHADER_MAT3X4: gShaderGl.uniformMatrix3x4fv(loc, u.count, GL_FALSE, f); return 0;
    case SHADER_MAT4X3: gShaderGl.uniformMatrix4x3fv(loc, u.count, GL_FALSE, f); return 0;
    case SHADER_MAT4: gShaderGl.uniformMatrix4fv(loc, u.count, GL_FALSE, f); return 0;
    default: return SHADER_ERR_TYPE;
  }
}

// The zeroed struct and a copy of at most one character less than the array keep the name
// terminated; a longer name is cut.
ShaderUniform Request(const char* name, int32_t type, int32_t count, intptr_t value) {
  ShaderUniform u = {};
  if (name) strncpy(u.name, name, SHADER_UNIFORM_NAME_SIZE - 1);
  u.type = type;
  u.count = count;
  u.value = value;
  return u;
}

// Taps of a width x height kernel, or -1 when it has more than the uniforms hold.
int Taps(int width, int height) {
  if (width < 0 || height < 0) return -1;
  // In 32 bits 65536 x 65536 would wrap to 0 and pass the limit check.
  int64_t n = int64_t(width) * height;
  return n > SHADER_KERNEL_MAX ? -1 : int(n);
}

}  // namespace

// A name the program lacks gets no record, so GL is asked for it again at each call and
// SHADER_ERR_NO_UNIFORM comes back every time.
int ShaderSetUniform(const ShaderUniform* request) {
  Res* program = ShaderCurrent();
  ShaderProgram* p = ShaderPayload(program);
  if (!p || !request) return SHADER_ERR_NO_PROGRAM;
  ShaderUniformCache* c = FindCache(program, request->name);
  if (c) {
    // Just a single number can be compared with the record. For an array the word is an address,
    // and the same address may hold new data, so arrays are sent at each call.
    bool single = (request->type == SHADER_INT || request->type == SHADER_FLOAT) &&
                  request->count == 1;
    if (single && request->value == c->request.value) return 0;
    c->request.value = request->value;
  } else {
    char name[SHADER_UNIFORM_NAME_SIZE];
    StrCopy(name, request->name, sizeof(name));
    GLint loc = gShaderGl.getUniformLocation(p->glProgram, name);
    if (loc < 0) return SHADER_ERR_NO_UNIFORM;
    if (int rc = NewCache(program, request, loc, &c); rc < 0) return rc;
  }
  // Type and count come from this request and the record supplies the location, so a kernel may
  // change its number of taps between calls.
  return Send(c->location, *request);
}

void ShaderSetUniformF(const char* name, float value) {
  ShaderUniform u = Request(name, SHADER_FLOAT, 1, ShaderFloatWord(value));
  ShaderSetUniform(&u);
}

void ShaderSetUniformI(const char* name, int value) {
  ShaderUniform u = Request(name, SHADER_INT, 1, intptr_t(value));
  ShaderSetUniform(&u);
}

// The results of both uniforms are dropped: a program that lacks one of them still gets the other,
// and the return is 0.
int ShaderSetExtrudeColor(float extrude, const float* colour) {
  ShaderUniform u = Request("uColor", SHADER_VEC4, 1, reinterpret_cast<intptr_t>(colour));
  ShaderSetUniform(&u);
  ShaderSetUniformF("uExtrude", extrude);
  return 0;
}

// Fills x, y pairs row by row, relative to the centre tap; pairs must hold 2 * width * height
// floats. A width of 3 on a texture 256 wide gives x of -1/256, 0 and 1/256. An even width reaches
// one texel further on the low side: 4 gives -2 to 1.
void ShaderKernelOffsets(int width, int height, float texWidth, float texHeight, float* pairs) {
  const int halfW = width / 2, halfH = height / 2;
  for (int j = 0; j < height; j++)
    for (int i = 0; i < width; i++) {
      float* e = pairs + 2 * (j * width + i);
      e[0] = float(i - halfW) / texWidth;
      e[1] = float(j - halfH) / texHeight;
    }
}

// A sigma of 0 is the limit of the curve: all weight on the centre tap (the formula would give
// 0 / 0 there and spoil every weight with the sum).
void ShaderGaussWeights(int width, int height, float sigma, float* weights) {
  // For 3 x 1 and a sigma of 1 the squared distances 1, 0, 1 give about 0.242, 0.399, 0.242;
  // divided by their sum, 0.883, they become 0.274, 0.452, 0.274.
  const int halfW = width / 2, halfH = height / 2, n = width * height;
  float sum = 0;
  for (int j = 0; j < height; j++)
    for (int i = 0; i < width; i++) {
      float d = float((halfW - i) * (halfW - i) + (halfH - j) * (halfH - j));
      float w = sigma == 0 ? (d == 0 ? 1.0f : 0.0f)
                           : std::exp(d / (-2 * sigma * sigma)) * (1 / (sigma * kSqrtTwoPi));
      weights[j * width + i] = w;
      sum += w;
    }
  // Weights that add up to 1 keep a blur from brightening or darkening the picture.
  if (n > 0 && sum != 0)
    for (int k = 0; k < n; k++) weights[k] /= sum;
}

int ShaderSetKernelOffsets(int width, int height, float texWidth, float texHeight) {
  int n = Taps(width, height);
  if (n < 0) return SHADER_ERR_KERNEL;
  // A local array is enough, since ShaderSetUniform hands the data to GL before it returns; the
  // address left in the record is not read through here.
  float pairs[2 * SHADER_KERNEL_MAX];
  ShaderKernelOffsets(width, height, texWidth, texHeight, pairs);
  ShaderUniform u = Request("uOffsets", SHADER_VEC2, n, reinterpret_cast<intptr_t>(pairs));
  ShaderSetUniform(&u);
  ShaderSetUniformI("uCount", n);
  return 0;
}

int ShaderSetKernelOffsets2(int width, int height, float texWidth, float texHeight) {
  return ShaderSetKernelOffsets(width, height, texWidth, texHeight);
}

// A request of one float counts as a single value: a one-tap kernel sends its weight itself, not
// the address of the weights read as a float.
ShaderUniform WeightsRequest(const char* name, int n, const float* weights) {
  if (n == 1) return Request(name, SHADER_FLOAT, 1, ShaderFloatWord(weights[0]));
  return Request(name, SHADER_FLOAT, n, reinterpret_cast<intptr_t>(weights));
}

// Both this and ShaderSetKernelOffsets number the taps row by row, so weights and offsets match
// when the two calls get the same width and height.
int ShaderSetGaussKernel(int width, int height, float sigma) {
  int n = Taps(width, height);
  if (n < 0) return SHADER_ERR_KERNEL;
  float weights[SHADER_KERNEL_MAX];
  ShaderGaussWeights(width, height, sigma, weights);
  ShaderUniform u = WeightsRequest("uKernel", n, weights);
  return ShaderSetUniform(&u);
}

int ShaderSetInnerKernel(int width, int height, float texWidth, float texHeight, float sigma) {
  int n = Taps(width, height);
  if (n < 0) return SHADER_ERR_KERNEL;
  float pairs[2 * SHADER_KERNEL_MAX], weights[SHADER_KERNEL_MAX];
  ShaderKernelOffsets(width, height, texWidth, texHeight, pairs);
  ShaderGaussWeights(width, height, sigma, weights);
  ShaderUniform offsets = Request("uInnerOffsets", SHADER_VEC2, n, reinterpret_cast<intptr_t>(pairs));
  ShaderUniform kernel = WeightsRequest("uInnerKernel", n, weights);
  ShaderSetUniform(&offsets);
  ShaderSetUniform(&kernel);
  ShaderSetUniformI("uInnerCount", n);
  return 0;
}

void ShaderSetUniform4F(const char* name, const float* values) {
  ShaderUniform u = Request(name, SHADER_VEC4, 1, reinterpret_cast<intptr_t>(values));
  ShaderSetUniform(&u);
}

// ---- Without cache ----------------------------------------------------------------------------

void ShaderUniformFvAt(int location, const float* data, int components, int count) {
  // GL answers -1 for a name the program does not use; such a uniform is passed over in silence.
  if (location < 0) return;
  switch (components) {
    case 1: gShaderGl.uniform1fv(location, count, data); break;
    case 2: gShaderGl.uniform2fv(location, count, data); break;
    case 3: gShaderGl.uniform3fv(location, count, data); break;
    case 4: gShaderGl.uniform4fv(location, count, data); break;
    default: break;
  }
}

void ShaderUniformIvAt(int location, const int* data, int components, int count) {
  if (location < 0) return;
  switch (components) {
    case 1: gShaderGl.uniform1iv(location, count, data); break;
    case 2: gShaderGl.uniform2iv(location, count, data); break;
    case 3: gShaderGl.uniform3iv(location, count, data); break;
    case 4: gShaderGl.uniform4iv(location, count, data); break;
    default: break;
  }
}

// Passes the components by value, for one uniform and not an array; v must hold as many ints as
// components says.
void ShaderUniformIAt(int location, const int* v, int components) {
  if (location < 0) return;
  switch (components) {
    case 1: gShaderGl.uniform1i(location, v[0]); break;
    case 2: gShaderGl.uniform2i(location, v[0], v[1]); break;
    case 3: gShaderGl.uniform3i(location, v[0], v[1], v[2]); break;
    case 4: gShaderGl.uniform4i(location, v[0], v[1], v[2], v[3]); break;
    default: break;
  }
}

void ShaderUniformFAt(int location, const float* v, int components) {
  if (location < 0) return;
  switch (components) {
    case 1: gShaderGl.uniform1f(location, v[0]); break;
    case 2: gShaderGl.uniform2f(location, v[0], v[1]); break;
    case 3: gShaderGl.uniform3f(location, v[0], v[1], v[2]); break;
    case 4: gShaderGl.uniform4f(location, v[0], v[1], v[2], v[3]); break;
    default: break;
  }
}

void ShaderUniformMat4At(int location, const float* data, int count) {
  if (location >= 0) gShaderGl.uniformMatrix4fv(location, count, GL_FALSE, data);
}

// The program argument serves for the lookup alone: the value goes to the program in use, so the
// two must be the same. This holds for the other setters by program below as well.
void ShaderProgramUniformMat4(const char* name, uint32_t program, const float* data, int count) {
  ShaderUniformMat4At(gShaderGl.getUniformLocation(program, name), data, count);
}
void ShaderProgramUniformFv(const char* name, uint32_t program, const float* data, int components,
                            int count) {
  ShaderUniformFvAt(gShaderGl.getUniformLocation(program, name), data, components, count);
}
void ShaderProgramUniformIv(const char* name, uint32_t program, const int* data, int components,
                            int count) {
  ShaderUniformIvAt(gShaderGl.getUniformLocation(program, name), data, components, count);
}
void ShaderProgramUniformI(const char* name, uint32_t program, const int* ints, int components) {
  ShaderUniformIAt(gShaderGl.getUniformLocation(program, name), ints, components);
}
void ShaderProgramUniformF(const char* name, uint32_t program, const float* floats,
                           int components) {
  ShaderUniformFAt(gShaderGl.getUniformLocation(program, name), floats, components);
}
