// The image file loaders: a file read whole (its path under the machine's root), decoded, and
// made the contents of an existing texture; and the advertisement display's loading of one file
// into the textures of the display objects of a name.
#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glx.h>

#include <cstdio>

#include "core/mem.h"
#include "core/root.h"
#include "core/text.h"
#include "objects/obj.h"
#include "objects/payload.h"
#include "render/img.h"
#include "render/img_local.h"

namespace {

enum FileResult { FILE_OK = 0, FILE_OPEN = -1, FILE_SHORT = -2, FILE_MEMORY = -3 };

// The whole file into a new block (MemFree it). FILE_*.
int ReadWhole(const char* path, uint8_t** data, size_t* size) {
  *data = nullptr;
  *size = 0;
  char full[1024];
  if (SysRootPath(path, full, sizeof(full)) < 0) return FILE_OPEN;
  FILE* f = fopen(full, "rb");
  if (!f) return FILE_OPEN;
  int r = FILE_SHORT;
  long n = fseek(f, 0, SEEK_END) == 0 ? ftell(f) : -1;
  if (n >= 0 && n <= IMG_FILE_MAX_BYTES && fseek(f, 0, SEEK_SET) == 0) {
    *data = static_cast<uint8_t*>(MemAlloc(size_t(n) + 1));
    r = *data ? FILE_OK : FILE_MEMORY;
    if (*data && fread(*data, 1, size_t(n), f) != size_t(n)) r = FILE_SHORT;
    *size = size_t(n);
  }
  fclose(f);
  if (r != FILE_OK) {
    MemFree(*data);
    *data = nullptr;
  }
  return r;
}

int MaxSide() {
  GLint most = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &most);
  return most > 0 && most < IMG_FILE_MAX_SIDE ? most : IMG_FILE_MAX_SIDE;
}

typedef int (*DecodeFn)(const uint8_t*, size_t, int, ImgPicture*);

// Reads and decodes; the decoder's result, or IMG_DECODE_SHORT / IMG_DECODE_MEMORY for the file.
int Load(const char* path, DecodeFn decode, ImgPicture* pic, int* fileResult) {
  uint8_t* data;
  size_t size;
  *fileResult = ReadWhole(path, &data, &size);
  if (*fileResult == FILE_MEMORY) return IMG_DECODE_MEMORY;
  if (*fileResult != FILE_OK) return IMG_DECODE_SHORT;
  int r = decode(data, size, MaxSide(), pic);
  MemFree(data);
  return r;
}

}  // namespace

bool ImgGlCurrent() { return glXGetCurrentContext() != nullptr; }

void ImgUploadPicture(uint32_t texture, const ImgPicture* pic) {
  GLenum format = pic->components == 4 ? GL_RGBA : GL_RGB;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);  // RGB rows of any width lie packed
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, pic->components, pic->width, pic->height, 0, format, GL_UNSIGNED_BYTE,
               pic->pixels);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gluBuild2DMipmaps(GL_TEXTURE_2D, pic->components, pic->width, pic->height, format, GL_UNSIGNED_BYTE,
                    pic->pixels);
  // The draw state assumes nothing is bound between frames.
  glBindTexture(GL_TEXTURE_2D, 0);
}

int load_tga(const char* path, uint32_t texture) {
  ImgPicture pic;
  int file;
  int r = Load(path, ImgDecodeTga, &pic, &file);
  if (file == FILE_OPEN) {
    printf("load_tga error: could not open %s\n", path);
    return 0;
  }
  if (r == IMG_DECODE_HEADER) printf("load_tga error: bad header: %s \n", path);
  else if (r == IMG_DECODE_DIMENSIONS) printf("load_tga error: bad dimensions or bpp setting\n");
  else if (r) printf("load_tga error: corrupt file\n");
  if (r) return 0;
  ImgUploadPicture(texture, &pic);
  ImgFree(&pic);
  return 1;
}

int load_gif(const char* path, uint32_t texture) {
  ImgPicture pic;
  int file;
  if (Load(path, ImgDecodeGif, &pic, &file)) return 0;
  ImgUploadPicture(texture, &pic);
  ImgFree(&pic);
  return 1;
}

int load_jpeg(const char* path, uint32_t texture) {
  ImgPicture pic;
  int file;
  int r = Load(path, ImgDecodeJpeg, &pic, &file);
  if (file == FILE_OPEN) fprintf(stderr, "can't open %s\n", path);
  if (r) return -1;
  ImgUploadPicture(texture, &pic);
  ImgFree(&pic);
  return 1;
}

int VideoLoadImageToObjects(const char* pattern, const char* path, int kind) {
  if (!pattern || !path) return 0;
  ObjFindCtx fc{};
  fc.pattern = pattern;
  int result = 0;
  uint32_t mask = OBJFIND_KIND | OBJFIND_NAME | OBJFIND_NO_DESCENT | OBJ_DISP;
  for (N2* n = ObjFind(&fc, mask | OBJFIND_FIRST, ObjGetWorld()); n; n = ObjFind(&fc, mask, n)) {
    Res* geo = reinterpret_cast<ObjDisp*>(n)->h.res;
    if (!geo || !geo->data) continue;
    const GeoTextures* t = nullptr;
    if (geo->lnk.sub == RES_D2) t = &static_cast<const D2Data*>(geo->data)->textures;
    else if (geo->lnk.sub == RES_D3) t = &static_cast<const D3Data*>(geo->data)->textures;
    if (!t || !t->texture) continue;  // never into the default texture, which untextured draws use
    if (kind == IMG_KIND_TGA) result = load_tga(path, t->texture);
    else if (kind == IMG_KIND_GIF) result = load_gif(path, t->texture);
    else result = load_jpeg(path, t->texture);
  }
  return result;
}
