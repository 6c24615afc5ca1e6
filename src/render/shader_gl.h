// The GL entry points the shader programs, uniforms and vertex arrays call, as one table: the
// defaults are GL's own; a test installs counting or recording forms to see which calls the
// caches let through.
#pragma once
#include <GL/gl.h>

// Plain function pointers that the loader calls without a null check, so every member needs a
// function in kGl. Reordering the members means reordering that initialiser too.
struct ShaderGl {
  // Shaders and programs.
  GLuint (*createShader)(GLenum type);
  // ShaderCompile passes two strings, the prelude and then the source, with null lengths, so GL
  // reads each up to its terminator.
  void (*shaderSource)(GLuint shader, GLsizei count, const GLchar* const* strings,
                       const GLint* lengths);
  void (*compileShader)(GLuint shader);
  // Compiling returns nothing, so its status is read here. ShaderCompile presets the status to
  // GL_FALSE: a replacement that does not write out makes the compile count as failed.
  void (*getShaderiv)(GLuint shader, GLenum name, GLint* out);
  void (*deleteShader)(GLuint shader);
  GLuint (*createProgram)();
  void (*attachShader)(GLuint program, GLuint shader);
  // Comes before deleteShader when a program gives back its sources, as GL only marks a shader for
  // deletion while it is attached.
  void (*detachShader)(GLuint program, GLuint shader);
  // Takes effect at the next linkProgram, so the loader binds while the link is still pending.
  void (*bindAttribLocation)(GLuint program, GLuint index, const GLchar* name);
  void (*linkProgram)(GLuint program);
  void (*getProgramiv)(GLuint program, GLenum name, GLint* out);
  void (*deleteProgram)(GLuint program);
  // The uniform calls below write to the program chosen here; 0 chooses none.
  void (*useProgram)(GLuint program);
  void (*useProgramObjectARB)(GLuint handle);
  // Gives -1 for a name that is not an active uniform; SetInitialUniforms skips such a name.
  GLint (*getUniformLocation)(GLuint program, const GLchar* name);
  GLint (*getAttribLocation)(GLuint program, const GLchar* name);
  // Uniforms.
  void (*uniform1iv)(GLint location, GLsizei count, const GLint* v);
  // The count is in vectors, not numbers: a count of 3 reads 6 ints from v.
  void (*uniform2iv)(GLint location, GLsizei count, const GLint* v);
  void (*uniform3iv)(GLint location, GLsizei count, const GLint* v);
  void (*uniform4iv)(GLint location, GLsizei count, const GLint* v);
  void (*uniform1fv)(GLint location, GLsizei count, const GLfloat* v);
  void (*uniform2fv)(GLint location, GLsizei count, const GLfloat* v);
  void (*uniform3fv)(GLint location, GLsizei count, const GLfloat* v);
  void (*uniform4fv)(GLint location, GLsizei count, const GLfloat* v);
  void (*uniform1i)(GLint location, GLint a);
  void (*uniform2i)(GLint location, GLint a, GLint b);
  void (*uniform3i)(GLint location, GLint a, GLint b, GLint c);
  void (*uniform4i)(GLint location, GLint a, GLint b, GLint c, GLint d);
  void (*uniform1f)(GLint location, GLfloat a);
  void (*uniform2f)(GLint location, GLfloat a, GLfloat b);
  void (*uniform3f)(GLint location, GLfloat a, GLfloat b, GLfloat c);
  void (*uniform4f)(GLint location, GLfloat a, GLfloat b, GLfloat c, GLfloat d);
  void (*uniformMatrix3fv)(GLint location, GLsizei count, GLboolean transpose, const GLfloat* v);
  void (*uniformMatrix3x4fv)(GLint location, GLsizei count, GLboolean transpose, const GLfloat* v);
  void (*uniformMatrix4x3fv)(GLint location, GLsizei count, GLboolean transpose, const GLfloat* v);
  void (*uniformMatrix4fv)(GLint location, GLsizei count, GLboolean transpose, const GLfloat* v);
  // Client arrays.
  void (*enableClientState)(GLenum array);
  void (*disableClientState)(GLenum array);
  // Selects the unit whose texture coordinate array the next enableClientState or
  // disableClientState changes.
  void (*clientActiveTexture)(GLenum unit);
  void (*enableVertexAttribArray)(GLuint index);
  void (*disableVertexAttribArray)(GLuint index);
  // Fixed-function state of the bind callbacks.
  void (*color4f)(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
  void (*shadeModel)(GLenum mode);
  void (*matrixMode)(GLenum mode);
  void (*activeTexture)(GLenum unit);
  void (*bindTexture)(GLenum target, GLuint texture);
  void (*texParameteri)(GLenum target, GLenum name, GLint value);
  void (*enable)(GLenum cap);
  void (*texEnvi)(GLenum target, GLenum name, GLint value);
  // Replaces the top of the stack chosen by matrixMode with 16 floats, read column by column.
  void (*loadMatrixf)(const GLfloat* m);
  void (*loadIdentity)();
};

// The table in force.
extern ShaderGl gShaderGl;
// Each non-null member replaces its entry; null restores GL's own.
void ShaderSetGl(const ShaderGl* table);
