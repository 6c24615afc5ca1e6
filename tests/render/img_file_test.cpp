// The image file decoders over files made here (TGA bytes by hand, GIF through giflib's encoder,
// JPEG through libjpeg's compressor), their refusals of damaged and hostile files, and the
// loaders filling a texture under Xvfb, also for the display objects of a name.
#include <gtest/gtest.h>
// After gtest: Xlib defines macros (None, Bool) that clash with its templates.
#include <GL/gl.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>

#include "core/core.h"
#include "gl_window.h"
#include "objects/obj.h"
#include "render/img.h"
#include "support/payload_fixture.h"
#include "support/testroot.h"

namespace {

using Bytes = std::vector<uint8_t>;

// ---- Files ------------------------------------------------------------------------------------------

Bytes Tga(int w, int h, int bpp, const Bytes& pixels, uint8_t type = 2) {
  // The fixed part of a TGA header is 18 bytes. Of these first twelve only the image type at
  // offset 2 varies: 2 is plain true colour, 1 is colour-mapped and 10 is run-length encoded.
  Bytes b = {0, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // Width and height are 16 bits each, low byte first, so 65535 becomes FF FF. The last byte, the
  // descriptor, stays 0, which means the rows run from the bottom of the picture up.
  b.insert(b.end(), {uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), uint8_t(bpp), 0});
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

// What Gif() encodes. The defaults give a 2 x 2 picture with one pixel of each global colour, and
// the tests change a field or two from there. The pixels are colour indices, row by row from the
// top, and must number at least w * h.
struct GifSpec {
  int w = 2, h = 2;
  // The size has to be a power of two, because giflib makes no map of any other size.
  std::vector<GifColorType> global = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  std::vector<GifColorType> local;
  Bytes pixels = {0, 1, 2, 3};
  Bytes firstExtension;  // a graphic control extension's bytes, or another's
  int extensionCode = GRAPHICS_EXT_FUNC_CODE;
  bool interlaced = false;
};

// The write callback of giflib: UserData is the vector handed to EGifOpen. It must return the full
// count, since the encoder takes a smaller one as a failed write.
int GifWrite(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

// An empty list gives null, which makes the encoder write no colour table at that place. The map
// made here is a copy that the caller frees.
ColorMapObject* Map(const std::vector<GifColorType>& colours) {
  return colours.empty() ? nullptr : GifMakeMapObject(int(colours.size()), colours.data());
}

Bytes Gif(const GifSpec& s) {
  Bytes out;
  int error = 0;
  GifFileType* g = EGifOpen(&out, GifWrite, &error);
  ColorMapObject* global = Map(s.global);
  ColorMapObject* local = Map(s.local);
  EGifPutScreenDesc(g, s.w, s.h, 2, 0, global);
  // The extension is written ahead of the image descriptor because a graphic control extension
  // applies to the image that follows it.
  if (!s.firstExtension.empty())
    EGifPutExtension(g, s.extensionCode, int(s.firstExtension.size()), s.firstExtension.data());
  EGifPutImageDesc(g, 0, 0, s.w, s.h, s.interlaced, local);
  std::vector<int> rows;
  if (!s.interlaced) {
    for (int y = 0; y < s.h; y++) rows.push_back(y);
  } else {
    // The four interlace passes of GIF, each with its first row and its step. For a height of 10
    // the file order becomes 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
    const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
    for (int p = 0; p < 4; p++)
      for (int y = start[p]; y < s.h; y += step[p]) rows.push_back(y);
  }
  // The encoder stores lines in the order it is given them. The interlace flag only marks the
  // file, so the reordering has to be done here.
  for (int y : rows) {
    // Each row is copied out because EGifPutLine takes a writable pointer and the spec is const.
    Bytes row(s.pixels.begin() + y * s.w, s.pixels.begin() + (y + 1) * s.w);
    EGifPutLine(g, row.data(), s.w);
  }
  // Closing writes the trailer and frees the encoder, so the bytes are complete only after this
  // call.
  EGifCloseFile(g, &error);
  // The encoder made its own copies of both maps, so these are still ours to free; a null map is
  // accepted.
  GifFreeMapObject(global);
  GifFreeMapObject(local);
  return out;
}

// Compresses a picture whose pixels all have the one given value. A flat picture at quality 100
// decodes close to that value everywhere, so a test can look at any pixel.
Bytes Jpeg(int w, int h, int components, J_COLOR_SPACE space, const Bytes& pixel) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  // The error manager must be in place before jpeg_create_compress, which may already report
  // through it. The standard one ends the process on an error.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  // With a null buffer and size 0 the library allocates the output itself and stores its address
  // and length through these pointers.
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = JDIMENSION(w);
  c.image_height = JDIMENSION(h);
  c.input_components = components;
  c.in_color_space = space;
  // The defaults depend on in_color_space, so that is set first. The quality comes afterwards, as
  // the defaults would overwrite it.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 100, TRUE);
  jpeg_start_compress(&c, TRUE);
  Bytes row;
  for (int x = 0; x < w; x++) row.insert(row.end(), pixel.begin(), pixel.end());
  // The library advances next_scanline with each line written. The same row serves for all of
  // them.
  while (c.next_scanline < c.image_height) {
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&c, &p, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // Destroying the compressor leaves the output buffer to the caller, so it is copied and then
  // freed with free().
  Bytes out(mem, mem + size);
  free(mem);
  return out;
}

// One pixel as its channel bytes, with rows packed: (1, 1) of a picture 2 wide with 3 channels
// starts at byte 9. The result is as long as the channel count, so a comparison also checks that.
// Nothing checks x and y against the size.
Bytes Px(const ImgPicture& p, int x, int y) {
  const uint8_t* at = p.pixels + (size_t(y) * p.width + x) * p.components;
  return Bytes(at, at + p.components);
}

// ---- Decoders ---------------------------------------------------------------------------------------

TEST(ImgDecode, TgaRowsReversedAndChannelsSwapped) {
  // Two rows of two BGR pixels: file row 0 is blue, blue; row 1 is green, red.
  Bytes pix = {255, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
  ImgPicture p;
  ASSERT_EQ(ImgDecodeTga(Tga(2, 2, 24, pix).data(), Tga(2, 2, 24, pix).size(), 64, &p), IMG_DECODE_OK);
  EXPECT_EQ(p.components, 3);
  EXPECT_EQ(Px(p, 0, 0), (Bytes{0, 255, 0}));  // the file's last row comes first
  EXPECT_EQ(Px(p, 1, 0), (Bytes{255, 0, 0}));
  EXPECT_EQ(Px(p, 0, 1), (Bytes{0, 0, 255}));
  ImgFree(&p);
  // Four different values show any misplaced channel: blue 1 and red 3 change places, while green
  // and alpha stay.
  Bytes bgra = {1, 2, 3, 4};
  Bytes f = Tga(1, 1, 32, bgra);
  ASSERT_EQ(ImgDecodeTga(f.data(), f.size(), 64, &p), IMG_DECODE_OK);
  EXPECT_EQ(Px(p, 0, 0), (Bytes{3, 2, 1, 4}));
  ImgFree(&p);
}

TEST(ImgDecode, TgaRefusals) {
  struct Case {
    const char* what;
    Bytes file;
    int expect;
  };
  // Twelve bytes are exactly the pixels of a 2 x 2 picture at 24 bits, so the cases of that size
  // are refused for their header and not for a lack of data.
  Bytes four(4 * 3, 7);
  // A 4 x 4 picture needs 48 bytes of pixels; this one ends up with 11.
  Bytes big = Tga(4, 4, 24, four);
  big.resize(big.size() - 1);
  // Only the first 12 bytes of this file are used below, which ends it just before the width
  // field.
  Bytes one = Tga(1, 1, 24, {});
  const Case cases[] = {
      {"colour-mapped", Tga(2, 2, 24, four, 1), IMG_DECODE_HEADER},
      {"run-length encoded", Tga(2, 2, 24, four, 10), IMG_DECODE_HEADER},
      {"16 bits a pixel", Tga(2, 2, 16, four), IMG_DECODE_DIMENSIONS},
      {"width 0", Tga(0, 2, 24, four), IMG_DECODE_DIMENSIONS},
      {"wider than the largest texture", Tga(65535, 1, 24, four), IMG_DECODE_DIMENSIONS},
      {"pixels short of the size", big, IMG_DECODE_SHORT},
      {"header only", Bytes(one.begin(), one.begin() + 12), IMG_DECODE_SHORT},
      {"eleven bytes", Bytes(11, 0), IMG_DECODE_SHORT},
  };
  for (const Case& c : cases) {
    // A fresh picture for each case: a refusal must leave pixels null, so there is nothing to
    // free.
    ImgPicture p;
    EXPECT_EQ(ImgDecodeTga(c.file.data(), c.file.size(), 1024, &p), c.expect) << c.what;
    EXPECT_EQ(p.pixels, nullptr) << c.what;
  }
}

TEST(ImgDecode, GifColourMapsAndTransparency) {
  ImgPicture p;
  GifSpec plain;
  Bytes f = Gif(plain);
  ASSERT_EQ(ImgDecodeGif(f.data(), f.size(), 64, &p), IMG_DECODE_OK);
  EXPECT_EQ(p.components, 3);
  EXPECT_EQ(Px(p, 1, 0), (Bytes{0, 255, 0}));
  EXPECT_EQ(Px(p, 1, 1), (Bytes{255, 255, 255}));
  ImgFree(&p);

  GifSpec local = plain;  // the image's own map wins over the global one
  local.local = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}};
  f = Gif(local);
  ASSERT_EQ(ImgDecodeGif(f.data(), f.size(), 64, &p), IMG_DECODE_OK);
  // Pixel (0, 1) has index 2, which is blue in the global map and {3, 3, 3} in the local one.
  EXPECT_EQ(Px(p, 0, 1), (Bytes{3, 3, 3}));
  ImgFree(&p);

  GifSpec transparent = plain;
  // The bytes are the packed flags, two bytes of delay and the transparent index. Bit 0 of the
  // flags says that the index counts.
  transparent.firstExtension = {0x01, 0, 0, 2};  // index 2 transparent
  f = Gif(transparent);
  ASSERT_EQ(ImgDecodeGif(f.data(), f.size(), 64, &p), IMG_DECODE_OK);
  EXPECT_EQ(p.components, 4);
  // A transparent pixel keeps the colour of its index and gets alpha 0; the others get 255. One
  // such index makes the whole picture four channels.
  EXPECT_EQ(Px(p, 0, 1), (Bytes{0, 0, 255, 0}));
  EXPECT_EQ(Px(p, 1, 1), (Bytes{255, 255, 255, 255}));
  ImgFree(&p);

  GifSpec comment = plain;  // another first extension: its first byte's bit 0 decides alike
  comment.extensionCode = COMMENT_EXT_FUNC_CODE;
  comment.firstExtension = {'a', 'b', 'c', 1};
  f = Gif(comment);
  ASSERT_EQ(ImgDecodeGif(f.data(), f.size(), 64, &p), IMG_DECODE_OK);
  EXPECT_EQ(p.components, 4);  // 'a' has bit 0 set: index 1 is transparent
  EXPECT_EQ(Px(p, 1, 0)[3], 0);
  ImgFree(&p);

  GifSpec shortExt = plain;  // fewer than four bytes: no transparency is read from it
  shortExt.extensionCode = COMMENT_EXT_FUNC_CODE;
  shortExt.firstExtension = {0x01};
  f = Gif(shortExt);
  ASSERT_EQ(ImgDecodeGif(f.data(), f.size(), 64, &p), IMG_DECODE_OK);
  EXPECT_EQ(p.components, 3);
  ImgFree(&p);
}

TEST(ImgDecode, GifInterlacedRowsInPictureOrder) {
  GifSpec s;
  s.w = 1;
  s.h = 10;
  // Red is ten times the index for the ten colours in use. The list is padded to sixteen because
  // giflib makes only maps with a power of two of entries.
  s.global = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {40, 0, 0}, {50, 0, 0}, {60, 0, 0},
              {70, 0, 0}, {80, 0, 0}, {90, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},
              {0, 0, 0}, {0, 0, 0}};
  s.pixels = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  s.interlaced = true;
  Bytes f = Gif(s);
  ImgPicture p;
  ASSERT_EQ(ImgDecodeGif(f.data(), f.size(), 64, &p), IMG_DECODE_OK);
  // Each row's index equals its place in the picture. Left in file order, row 1 would show the
  // second stored line, index 8, and read 80 instead of 10.
  for (int y = 0; y < 10; y++) EXPECT_EQ(Px(p, 0, y)[0], 10 * y) << y;
  ImgFree(&p);
}

TEST(ImgDecode, GifRefusals) {
  ImgPicture p;
  GifSpec none;  // no colour map anywhere
  // With both lists empty, the file has neither a global nor a local table.
  none.global.clear();
  Bytes f = Gif(none);
  EXPECT_LT(ImgDecodeGif(f.data(), f.size(), 64, &p), 0);
  EXPECT_EQ(p.pixels, nullptr);

  // An index outside the map: a four-colour table cut to two, the pixels left as they were.
  GifSpec four;
  f = Gif(four);
  // Byte 10 is the packed field of the screen descriptor, after the 6-byte signature and the 4
  // bytes of size. 0x80 says that a global table follows, and the low three bits n give 2^(n+1)
  // entries, so 1 means four.
  ASSERT_EQ(f[10] & 0x87, 0x81);
  // Low bits of 0 declare two entries.
  f[10] = uint8_t((f[10] & ~0x07) | 0x00);
  // The table starts at byte 13 with 3 bytes a colour, so this removes colours 2 and 3. The image
  // descriptor then follows the shortened table directly, and the only thing wrong is that pixels
  // still use indices 2 and 3.
  f.erase(f.begin() + 13 + 6, f.begin() + 13 + 12);
  EXPECT_LT(ImgDecodeGif(f.data(), f.size(), 64, &p), 0);
  EXPECT_EQ(p.pixels, nullptr);

  f = Gif(GifSpec{});
  // The limit of 1 is below the 2 x 2 size.
  EXPECT_EQ(ImgDecodeGif(f.data(), f.size(), 1, &p), IMG_DECODE_DIMENSIONS);
  // The cuts fall inside the signature, right after the screen descriptor where the colour table
  // should start, and near the end, where the trailer and the tail of the image data are lost.
  for (size_t cut : {size_t(5), size_t(13), f.size() - 4}) {
    Bytes s(f.begin(), f.begin() + long(cut));
    EXPECT_NE(ImgDecodeGif(s.data(), s.size(), 64, &p), IMG_DECODE_OK) << cut;
    EXPECT_EQ(p.pixels, nullptr);
  }
}

TEST(ImgDecode, JpegGivesRgb) {
  ImgPicture p;
  Bytes rgb = Jpeg(16, 8, 3, JCS_RGB, {200, 40, 40});
  ASSERT_EQ(ImgDecodeJpeg(rgb.data(), rgb.size(), 64, &p), IMG_DECODE_OK);
  EXPECT_EQ(p.width, 16);
  EXPECT_EQ(p.height, 8);
  EXPECT_EQ(p.components, 3);
  Bytes c = Px(p, 5, 5);
  // JPEG is lossy even at quality 100, and the colours also go through YCbCr and back, hence the
  // tolerance.
  EXPECT_NEAR(c[0], 200, 4);
  EXPECT_NEAR(c[1], 40, 4);
  ImgFree(&p);

  Bytes grey = Jpeg(8, 8, 1, JCS_GRAYSCALE, {90});  // greyscale comes out as RGB
  ASSERT_EQ(ImgDecodeJpeg(grey.data(), grey.size(), 64, &p), IMG_DECODE_OK);
  EXPECT_EQ(p.components, 3);
  c = Px(p, 3, 3);
  EXPECT_NEAR(c[0], 90, 3);
  EXPECT_EQ(c[0], c[2]);
  ImgFree(&p);

  Bytes cmyk = Jpeg(8, 8, 4, JCS_CMYK, {0, 0, 0, 0});  // the library gives no RGB of it
  EXPECT_LT(ImgDecodeJpeg(cmyk.data(), cmyk.size(), 64, &p), 0);
  EXPECT_EQ(p.pixels, nullptr);

  // The height of 8 fits the limit, but the width of 16 does not.
  EXPECT_EQ(ImgDecodeJpeg(rgb.data(), rgb.size(), 8, &p), IMG_DECODE_DIMENSIONS);
  // Forty bytes end inside the first quantisation table, before the frame header that holds the
  // size.
  Bytes cut(rgb.begin(), rgb.begin() + 40);
  EXPECT_LT(ImgDecodeJpeg(cut.data(), cut.size(), 64, &p), 0);
  EXPECT_EQ(p.pixels, nullptr);
}

// ---- Loaders ----------------------------------------------------------------------------------------

class ImgFiles : public ::testing::Test {
 protected:
  // Declared before the payloads, so the root is destroyed after them.
  qtest::TempRoot root;
  qtest::PayloadFixture pay;
  // Without a display the macro returns from here and the test body is skipped, but TearDown still
  // runs.
  void SetUp() override {
    QTEST_NEED_GL(64, 64);
    ObjSetHooks(nullptr);
    ASSERT_EQ(ObjWorldReset(0), 0);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The texture starts as a complete 1 x 1 image with a value that none of the pictures here
    // use.
    const uint8_t grey[4] = {9, 9, 9, 9};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, grey);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  void TearDown() override {
    // Still 0 when SetUp was skipped, and then there may be no GL context to call into.
    if (texture) glDeleteTextures(1, &texture);
    ObjClose();
  }
  // Writes the file below the root directory and returns the path without the root, which is the
  // form the loaders are given.
  std::string Write(const char* name, const Bytes& b) {
    std::string rel = std::string("/ordwynuser/ads/") + name;
    std::string full = std::string(SysRootDir()) + rel;
    // mkdir makes one level at a time, so the parent comes first. From the second file on both
    // calls fail because the directories exist, which does no harm.
    mkdir((std::string(SysRootDir()) + "/ordwynuser").c_str(), 0755);
    mkdir((std::string(SysRootDir()) + "/ordwynuser/ads").c_str(), 0755);
    qtest::WriteFile(full, std::string(b.begin(), b.end()));
    return rel;
  }
  // The first texel as RGBA. A picture without alpha reads back with 255 there.
  Bytes First() {
    int w, h;
    Bytes t = qtest::GlTextureRgba(texture, &w, &h);
    return Bytes(t.begin(), t.begin() + 4);
  }
  uint32_t texture = 0;
};

TEST_F(ImgFiles, EachLoaderFillsTheTextureAndLeavesItOnFailure) {
  // Three rows of odd width: RGB rows lie packed.
  Bytes pix;
  // An RGB row of 3 pixels is 9 bytes. With GL's default unpack alignment of 4 a row would be
  // taken as 12, and 33 bytes would be read from the 27 there are.
  for (int i = 0; i < 9; i++) pix.insert(pix.end(), {30, 20, 10});
  std::string tga = Write("a.tga", Tga(3, 3, 24, pix));
  EXPECT_EQ(load_tga(tga.c_str(), texture), 1);
  EXPECT_EQ(First(), (Bytes{10, 20, 30, 255}));

  std::string gif = Write("a.gif", Gif(GifSpec{}));
  EXPECT_EQ(load_gif(gif.c_str(), texture), 1);
  EXPECT_EQ(First(), (Bytes{255, 0, 0, 255}));

  std::string jpg = Write("a.jpg", Jpeg(8, 8, 3, JCS_RGB, {0, 0, 250}));
  EXPECT_EQ(load_jpeg(jpg.c_str(), texture), 1);
  EXPECT_NEAR(First()[2], 250, 4);

  // What the last good load left, to be found unchanged after all the refusals below.
  Bytes before = First();
  // Type 10 is what gets this file refused, as it has more than enough pixel bytes. It also serves
  // as a file of the wrong kind for the GIF and JPEG loaders.
  std::string bad = Write("bad.tga", Tga(2, 2, 24, pix, 10));
  EXPECT_EQ(load_tga(bad.c_str(), texture), 0);
  EXPECT_EQ(load_tga("/ordwynuser/ads/none.tga", texture), 0);
  EXPECT_EQ(load_gif(bad.c_str(), texture), 0);
  // The JPEG loader reports failure as -1, the other two as 0.
  EXPECT_EQ(load_jpeg(bad.c_str(), texture), -1);
  EXPECT_EQ(load_jpeg("/ordwynuser/ads/none.jpg", texture), -1);
  EXPECT_EQ(First(), before);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ImgFiles, IntoTheDisplayObjectsOfAName) {
  // Makes a root object and a resource of the same name whose payload points at the given texture.
  // The check inside is an EXPECT because ASSERT cannot be used where a value is returned.
  auto make = [&](const char* name, uint32_t tex) {
    D2Data* d = pay.D2();
    d->textures.texture = tex;
    ObjDisp* o = nullptr;
    EXPECT_EQ(ObjAllocT(&o, OBJ_DISP, OBJA_ROOT), 0);
    strcpy(o->h.name, name);
    o->h.res = pay.D2Res(name, d);
    return o;
  };
  make("adpanel", texture);
  // An object the pattern "ad*" does not match, so the result below stays at 1.
  make("other", 0);
  Bytes pix = {0, 200, 0};
  std::string tga = Write("p.tga", Tga(1, 1, 24, pix));
  EXPECT_EQ(VideoLoadImageToObjects("nomatch*", tga.c_str(), IMG_KIND_TGA), 0);
  EXPECT_EQ(VideoLoadImageToObjects("ad*", tga.c_str(), IMG_KIND_TGA), 1);
  EXPECT_EQ(First(), (Bytes{0, 200, 0, 255}));
}

}  // namespace
