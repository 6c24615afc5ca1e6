// Insides of the image module shared by its files.
#pragma once
#include <cstdint>

#include "render/draw.h"
#include "render/res_fixup.h"
#include "render/vid.h"

inline void ImgCheckGl(const char* label) { DrawCheckGLError(label); }

// True while a GL context is current on this thread: uploads are made only then (tools and
// tests that load resources without a window leave their images unuploaded).
bool ImgGlCurrent();

// Binds the texture and gives it the picture as level 0 and its mipmaps, filters linear.
struct ImgPicture;
void ImgUploadPicture(uint32_t texture, const ImgPicture* pic);
