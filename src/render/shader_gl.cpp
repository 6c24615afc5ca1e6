// GL's own entry points for the shader table, and its installation.
#define GL_GLEXT_PROTOTYPES 1
#include "render/shader_gl.h"

#include <GL/glext.h>
#include <GL/glx.h>

#include "core/hooks.h"

namespace {

// Not in the GL library's own exports: fetched from the driver at the first call.
void UseProgramObject(GLuint handle) {
  // The static runs its initialiser once, on the first call, and keeps the result for the rest of
  // the process, a null one included. A later change of context causes no second lookup.
  static PFNGLUSEPROGRAMOBJECTARBPROC fn = reinterpret_cast<PFNGLUSEPROGRAMOBJECTARBPROC>(
      glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glUseProgramObjectARB")));
  // A null address means the lookup gave no ARB entry; glUseProgram then takes the same handle
  // unchanged.
  if (fn) fn(handle);
  else glUseProgram(handle);
}

// Designated initialisers must follow the order in which ShaderGl declares its members, and one
// left out compiles as a null pointer that would crash when called. The entries are the linked
// functions themselves, except useProgramObjectARB, which goes through the wrapper above.
const ShaderGl kGl = {
    .createShader = glCreateShader,
    .shaderSource = glShaderSource,
    .compileShader = glCompileShader,
    .getShaderiv = glGetShaderiv,
    .deleteShader = glDeleteShader,
    .createProgram = glCreateProgram,
    .attachShader = glAttachShader,
    .detachShader = glDetachShader,
    .bindAttribLocation = glBindAttribLocation,
    .linkProgram = glLinkProgram,
    .getProgramiv = glGetProgramiv,
    .deleteProgram = glDeleteProgram,
    .useProgram = glUseProgram,
    .useProgramObjectARB = UseProgramObject,
    .getUniformLocation = glGetUniformLocation,
    .getAttribLocation = glGetAttribLocation,
    .uniform1iv = glUniform1iv,
    .uniform2iv = glUniform2iv,
    .uniform3iv = glUniform3iv,
    .uniform4iv = glUniform4iv,
    .uniform1fv = glUniform1fv,
    .uniform2fv = glUniform2fv,
    .uniform3fv = glUniform3fv,
    .uniform4fv = glUniform4fv,
    .uniform1i = glUniform1i,
    .uniform2i = glUniform2i,
    .uniform3i = glUniform3i,
    .uniform4i = glUniform4i,
    .uniform1f = glUniform1f,
    .uniform2f = glUniform2f,
    .uniform3f = glUniform3f,
    .uniform4f = glUniform4f,
    .uniformMatrix3fv = glUniformMatrix3fv,
    .uniformMatrix3x4fv = glUniformMatrix3x4fv,
    .uniformMatrix4x3fv = glUniformMatrix4x3fv,
    .uniformMatrix4fv = glUniformMatrix4fv,
    .enableClientState = glEnableClientState,
    .disableClientState = glDisableClientState,
    .clientActiveTexture = glClientActiveTexture,
    .enableVertexAttribArray = glEnableVertexAttribArray,
    .disableVertexAttribArray = glDisableVertexAttribArray,
    .color4f = glColor4f,
    .shadeModel = glShadeModel,
    .matrixMode = glMatrixMode,
    .activeTexture = glActiveTexture,
    .bindTexture = glBindTexture,
    .texParameteri = glTexParameteri,
    .enable = glEnable,
    .texEnvi = glTexEnvi,
    .loadMatrixf = glLoadMatrixf,
    .loadIdentity = glLoadIdentity,
};

}  // namespace

// A copy, so that installing replacements changes this table and leaves kGl whole as the source of
// the defaults. It has to stand below kGl, since variables of one file are initialised in the
// order of their definition.
ShaderGl gShaderGl = kGl;

// Installs do not add up: a table with only linkProgram set, followed by one with only useProgram
// set, leaves linkProgram at GL's own.
void ShaderSetGl(const ShaderGl* table) {
  // The member pointers name the entries to install, so a member added to ShaderGl must be added
  // here as well as in kGl; the compiler does not report one missing from this list.
  HookInstall(gShaderGl, kGl, table, &ShaderGl::createShader, &ShaderGl::shaderSource,
              &ShaderGl::compileShader, &ShaderGl::getShaderiv, &ShaderGl::deleteShader,
              &ShaderGl::createProgram, &ShaderGl::attachShader, &ShaderGl::detachShader,
              &ShaderGl::bindAttribLocation,
              &ShaderGl::linkProgram, &ShaderGl::getProgramiv, &ShaderGl::deleteProgram,
              &ShaderGl::useProgram, &ShaderGl::useProgramObjectARB, &ShaderGl::getUniformLocation,
              &ShaderGl::getAttribLocation, &ShaderGl::uniform1iv, &ShaderGl::uniform2iv,
              &ShaderGl::uniform3iv, &ShaderGl::uniform4iv, &ShaderGl::uniform1fv,
              &ShaderGl::uniform2fv, &ShaderGl::uniform3fv, &ShaderGl::uniform4fv,
              &ShaderGl::uniform1i, &ShaderGl::uniform2i, &ShaderGl::uniform3i,
              &ShaderGl::uniform4i, &ShaderGl::uniform1f, &ShaderGl::uniform2f,
              &ShaderGl::uniform3f, &ShaderGl::uniform4f, &ShaderGl::uniformMatrix3fv,
              &ShaderGl::uniformMatrix3x4fv, &ShaderGl::uniformMatrix4x3fv,
              &ShaderGl::uniformMatrix4fv, &ShaderGl::enableClientState,
              &ShaderGl::disableClientState, &ShaderGl::clientActiveTexture,
              &ShaderGl::enableVertexAttribArray, &ShaderGl::disableVertexAttribArray,
              &ShaderGl::color4f, &ShaderGl::shadeModel, &ShaderGl::matrixMode,
              &ShaderGl::activeTexture, &ShaderGl::bindTexture, &ShaderGl::texParameteri,
              &ShaderGl::enable, &ShaderGl::texEnvi, &ShaderGl::loadMatrixf,
              &ShaderGl::loadIdentity);
}
