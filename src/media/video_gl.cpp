// The GL side of a video: the texture's storage for its path, the three luminance plane textures
// and the sub-image uploads. Nothing here runs for a decoder without a texture (tests, and a
// video whose image never reached GL).
#include <GL/gl.h>

#include "media/video_local.h"

namespace {

bool gGlOn = true;

void Storage(uint32_t tex, GLint internal, GLenum format, int w, int h) {
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexImage2D(GL_TEXTURE_2D, 0, internal, w, h, 0, format, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void Sub(uint32_t tex, GLenum format, int w, int h, const uint8_t* data) {
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, format, GL_UNSIGNED_BYTE, data);
}

}  // namespace

// The plane path keeps the whole picture in the video's texture as luminance (the alpha-stacked
// shader reads both halves of it); the processor path keeps the output picture.
void VideoGlCreate(VideoDecoder* v) {
  if (!v->texture || !gGlOn) return;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (v->planes) {
    Storage(v->texture, GL_LUMINANCE, GL_LUMINANCE, v->picW, v->picH);
    GLuint uv[2] = {0, 0};
    glGenTextures(2, uv);
    v->texU = uv[0];
    v->texV = uv[1];
    Storage(v->texU, GL_LUMINANCE, GL_LUMINANCE, v->chromaW, v->chromaH);
    Storage(v->texV, GL_LUMINANCE, GL_LUMINANCE, v->chromaW, v->chromaH);
  } else {
    GLenum f = v->outBpp == 4 ? GL_RGBA : GL_RGB;
    Storage(v->texture, GLint(f), f, v->outW, v->outH);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
}

void VideoGlUpload(VideoDecoder* v) {
  if (!v->texture || !gGlOn) return;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (v->planes) {
    Sub(v->texture, GL_LUMINANCE, v->picW, v->picH, v->planeY);
    if (v->texU) Sub(v->texU, GL_LUMINANCE, v->chromaW, v->chromaH, v->planeU);
    if (v->texV) Sub(v->texV, GL_LUMINANCE, v->chromaW, v->chromaH, v->planeV);
  } else {
    Sub(v->texture, v->outBpp == 4 ? GL_RGBA : GL_RGB, v->outW, v->outH, v->frame);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
}

void VideoGlDelete(VideoDecoder* v) {
  GLuint uv[2] = {v->texU, v->texV};
  if ((uv[0] || uv[1]) && gGlOn) glDeleteTextures(2, uv);
  v->texU = v->texV = 0;
}

void VideoSetGl(bool on) { gGlOn = on; }
