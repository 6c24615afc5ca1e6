// Font building with FreeType: glyph cells of one line height packed in shelves into an RGBA atlas
// (white, coverage in alpha), a fnt record per font whose glyph 0 is the missing-glyph box.
#include "fontbuild.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "cmdlang/res.h"
#include "objects/payload.h"

namespace fontbuild {
namespace {

enum { kPad = 1, kBitmapRows = 10, kBitmapBelow = 2, kBitmapCodes = 96 };

struct Library {
  FT_Library lib = nullptr;
  Library() { FT_Init_FreeType(&lib); }
  ~Library() { FT_Done_FreeType(lib); }
};

struct Face {
  FT_Face face = nullptr;
  ~Face() {
    if (face) FT_Done_Face(face);
  }
  bool Open(FT_Library lib, const std::string& path, int pixels, std::string* error) {
    if (FT_New_Face(lib, path.c_str(), 0, &face) != 0) {
      *error = "cannot open the font file " + path;
      return false;
    }
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels));
    return true;
  }
};

// A rendered glyph cell, advance x lineHeight pixels, coverage row by row from the top.
struct Cell {
  uint32_t code = 0;
  int width = 0, height = 0;
  int advance = 0;
  std::vector<uint8_t> alpha;
  int x = 0, y = 0;  // place in the atlas
};

void Blit(const FT_Bitmap& bm, int left, int top, Cell* c) {
  for (unsigned row = 0; row < bm.rows; row++)
    for (unsigned col = 0; col < bm.width; col++) {
      int x = left + int(col), y = top + int(row);
      if (x < 0 || y < 0 || x >= c->width || y >= c->height) continue;
      uint8_t v = bm.pixel_mode == FT_PIXEL_MODE_MONO
                      ? ((bm.buffer[row * bm.pitch + col / 8] >> (7 - col % 8)) & 1) * 255
                      : bm.buffer[row * bm.pitch + col];
      c->alpha[size_t(y) * c->width + x] = std::max(c->alpha[size_t(y) * c->width + x], v);
    }
}

// Loads and renders a glyph, its outline grown by bold pixels (half of it on every side) when
// bold is above 0; the advance stays the face's.
bool LoadGlyph(FT_Face face, FT_UInt index, int bold) {
  if (bold <= 0) return FT_Load_Glyph(face, index, FT_LOAD_RENDER) == 0;
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP) != 0) return false;
  FT_GlyphSlot g = face->glyph;
  if (g->format == FT_GLYPH_FORMAT_OUTLINE) {
    if (FT_Outline_Embolden(&g->outline, FT_Pos(bold) * 64) != 0) return false;
    // Emboldening grows the outline rightwards and upwards only: moved back by half of it, the
    // heavier glyph stands centred on the plain one.
    FT_Outline_Translate(&g->outline, -FT_Pos(bold) * 32, -FT_Pos(bold) * 32);
  }
  return FT_Render_Glyph(g, FT_RENDER_MODE_NORMAL) == 0;
}

// Renders code from the first face that has it; false when none has.
bool RenderCell(FT_Face* faces, int count, uint32_t code, int bold, int ascent, int lineHeight, Cell* c) {
  for (int i = 0; i < count; i++) {
    if (!faces[i]) continue;
    FT_UInt index = FT_Get_Char_Index(faces[i], code);
    if (index == 0 || !LoadGlyph(faces[i], index, bold)) continue;
    FT_GlyphSlot g = faces[i]->glyph;
    c->code = code;
    c->advance = int((g->advance.x + 32) >> 6);
    c->width = std::max(1, c->advance);
    c->height = lineHeight;
    c->alpha.assign(size_t(c->width) * c->height, 0);
    Blit(g->bitmap, g->bitmap_left, ascent - g->bitmap_top, c);
    return true;
  }
  return false;
}

// The missing glyph: a hollow box of the blank's width from the baseline to the cap height.
Cell MissingCell(int blank, int ascent, int lineHeight) {
  Cell c;
  c.advance = std::max(2, blank);
  c.width = c.advance;
  c.height = lineHeight;
  c.alpha.assign(size_t(c.width) * c.height, 0);
  int x0 = std::max(0, c.width / 6), x1 = std::max(x0 + 1, c.width - 1 - c.width / 6);
  int y0 = std::max(0, ascent - ascent * 3 / 4), y1 = std::max(y0 + 1, ascent - 1);
  int t = std::max(1, lineHeight / 16);
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++)
      if (x < x0 + t || x > x1 - t || y < y0 + t || y > y1 - t) c.alpha[size_t(y) * c.width + x] = 255;
  return c;
}

std::vector<uint32_t> Codes(const FontSpec& f, const std::vector<uint32_t>& textCodes) {
  std::vector<uint32_t> codes;
  if (f.codes == "digits") {
    for (uint32_t c = '0'; c <= '9'; c++) codes.push_back(c);
  } else {
    for (uint32_t c = 33; c < 127; c++) codes.push_back(c);
  }
  if (f.texts) codes.insert(codes.end(), textCodes.begin(), textCodes.end());
  return codes;
}

struct FontCells {
  const FontSpec* spec;
  int ascent = 0, lineHeight = 0;
  std::vector<Cell> cells;  // cell 0: the missing glyph
};

bool RenderFont(FT_Library lib, const FontSpec& f, const std::vector<uint32_t>& textCodes,
                FontCells* out, std::string* error) {
  Face main, fallback;
  if (!main.Open(lib, f.face, f.pixels, error)) return false;
  if (!f.fallback.empty() && !fallback.Open(lib, f.fallback, f.pixels, error)) return false;
  const FT_Size_Metrics& m = main.face->size->metrics;
  out->spec = &f;
  out->ascent = int((m.ascender + 63) >> 6);
  out->lineHeight = out->ascent + int((-m.descender + 63) >> 6);
  FT_Face faces[2] = {main.face, fallback.face};
  int blank = f.pixels / 3;
  if (FT_Load_Char(main.face, ' ', FT_LOAD_DEFAULT) == 0) blank = int((main.face->glyph->advance.x + 32) >> 6);
  out->cells.push_back(MissingCell(blank, out->ascent, out->lineHeight));
  for (uint32_t code : Codes(f, textCodes)) {
    Cell c;
    if (RenderCell(faces, 2, code, f.bold, out->ascent, out->lineHeight, &c)) out->cells.push_back(std::move(c));
  }
  return true;
}

// Shelf packing of every cell into one atlas of the given width; the height a power of two.
bool Pack(std::vector<FontCells>& fonts, int width, int* height, std::string* error) {
  int x = 0, y = 0, shelf = 0;
  for (FontCells& f : fonts)
    for (Cell& c : f.cells) {
      int w = c.width + 2 * kPad, h = c.height + 2 * kPad;
      if (w > width) {
        *error = "a glyph is wider than the atlas";
        return false;
      }
      if (x + w > width) x = 0, y += shelf, shelf = 0;
      c.x = x + kPad;
      c.y = y + kPad;
      x += w;
      shelf = std::max(shelf, h);
    }
  int used = y + shelf, h = 1;
  while (h < used) h *= 2;
  *height = h;
  return true;
}

q7::Record ImageRecord(const FileSpec& spec, const std::vector<FontCells>& fonts, int height) {
  q7::ImageSpec img;
  img.format = IMG_FORMAT_RGBA;
  img.width = uint16_t(spec.atlasWidth);
  img.height = uint16_t(height);
  img.id = spec.imageId;
  img.pixels.assign(size_t(spec.atlasWidth) * height * 4, 0);
  for (size_t i = 0; i < img.pixels.size(); i += 4) img.pixels[i] = img.pixels[i + 1] = img.pixels[i + 2] = 255;
  for (const FontCells& f : fonts)
    for (const Cell& c : f.cells)
      for (int y = 0; y < c.height; y++)
        for (int x = 0; x < c.width; x++)
          img.pixels[(size_t(c.y + y) * spec.atlasWidth + c.x + x) * 4 + 3] = c.alpha[size_t(y) * c.width + x];
  q7::Record r;
  r.type = RES_IMAGE;
  r.name = (spec.name + "-img").substr(0, 15);
  r.hasPayload = true;
  r.payload = q7::ImagePayload(img);
  return r;
}

q7::Record FontRecord(const FontCells& f, uint32_t imageId, int width, int height) {
  std::vector<q7::GlyphSpec> glyphs;
  for (const Cell& c : f.cells) {
    q7::GlyphSpec g;
    g.code = uint16_t(c.code);
    float v[8] = {float(c.x) / width, float(c.y) / height, float(c.x + c.width) / width,
                  float(c.y + c.height) / height, c.advance * kUnitsPerPixel,
                  c.height * kUnitsPerPixel, 0, f.ascent * kUnitsPerPixel};
    std::copy(v, v + 8, g.v);
    glyphs.push_back(g);
  }
  q7::Record r;
  r.type = RES_FONT;
  r.name = f.spec->record;
  r.hasPayload = true;
  r.payload = q7::FontPayload(imageId, glyphs);
  return r;
}

bool NeedWords(const std::vector<std::string>& w, size_t n, int line, std::string* error) {
  if (w.size() >= n) return true;
  *error = "line " + std::to_string(line) + ": too few words";
  return false;
}

}  // namespace

bool ParseSpec(const std::string& text, std::vector<FileSpec>* out, std::string* error) {
  std::istringstream in(text);
  std::string line;
  for (int n = 1; std::getline(in, line); n++) {
    if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream ws(line);
    std::vector<std::string> w;
    for (std::string s; ws >> s;) w.push_back(s);
    if (w.empty()) continue;
    if (w[0] == "file") {
      if (!NeedWords(w, 3, n, error)) return false;
      FileSpec f;
      f.name = w[1];
      f.imageId = uint32_t(std::stoul(w[2]));
      if (w.size() > 3) f.atlasWidth = std::stoi(w[3]);
      out->push_back(f);
    } else if (w[0] == "font") {
      if (!NeedWords(w, 5, n, error)) return false;
      if (out->empty()) return *error = "line " + std::to_string(n) + ": font before file", false;
      FontSpec f;
      f.record = w[1];
      f.pixels = std::stoi(w[2]);
      f.codes = w[3];
      size_t i = 4;
      if (w[i] == "texts") f.texts = true, i++;
      if (i < w.size() && w[i].rfind("bold=", 0) == 0) {
        f.bold = atoi(w[i].c_str() + 5);
        if (f.bold <= 0 || f.bold > f.pixels / 4)
          return *error = "line " + std::to_string(n) + ": bad bold width", false;
        i++;
      }
      if (i >= w.size()) return *error = "line " + std::to_string(n) + ": no face", false;
      f.face = w[i++];
      if (i < w.size()) f.fallback = w[i];
      if (f.record.size() > 15 || f.pixels <= 0 || (f.codes != "ascii" && f.codes != "digits"))
        return *error = "line " + std::to_string(n) + ": bad font line", false;
      out->back().fonts.push_back(f);
    } else {
      *error = "line " + std::to_string(n) + ": unknown word " + w[0];
      return false;
    }
  }
  return true;
}

void CollectCodes(const std::string& s, std::vector<uint32_t>* codes) {
  std::set<uint32_t> all(codes->begin(), codes->end());
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || i + extra >= s.size() + (extra == 0 ? 1 : 0)) {
      i++;
      continue;
    }
    uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; k++) cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += size_t(extra) + 1;
    if (cp > 127 && cp < 0x10000) all.insert(cp);
  }
  codes->assign(all.begin(), all.end());
}

bool BuildFile(const FileSpec& spec, const std::vector<uint32_t>& textCodes, q7::File* out,
               std::string* error) {
  Library lib;
  if (!lib.lib) return *error = "FreeType did not start", false;
  std::vector<FontCells> fonts(spec.fonts.size());
  for (size_t i = 0; i < spec.fonts.size(); i++)
    if (!RenderFont(lib.lib, spec.fonts[i], textCodes, &fonts[i], error)) return false;
  int height = 0;
  if (!Pack(fonts, spec.atlasWidth, &height, error)) return false;
  q7::Chunk chunk;
  chunk.records.push_back(ImageRecord(spec, fonts, height));
  for (const FontCells& f : fonts) chunk.records.push_back(FontRecord(f, spec.imageId, spec.atlasWidth, height));
  out->chunks.push_back(std::move(chunk));
  return true;
}

bool BuildBitmapFont(const std::string& path, std::vector<uint8_t>* out, std::string* error) {
  Library lib;
  Face face;
  if (!lib.lib || !face.Open(lib.lib, path, kBitmapRows, error)) return false;
  out->assign(kBitmapCodes * kBitmapRows, 0);
  const int baselineRow = kBitmapRows - kBitmapBelow;  // rows from the top above the baseline
  for (int code = 32; code < 128; code++) {
    uint8_t* g = out->data() + (code - 32) * kBitmapRows;
    if (code == 127) {
      for (int r = 0; r < kBitmapRows; r++) g[r] = (r & 1) ? 0x55 : 0xAA;
      continue;
    }
    if (FT_Load_Char(face.face, FT_ULong(code), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0)
      continue;
    FT_GlyphSlot s = face.face->glyph;
    Cell c;
    c.width = 8;
    c.height = kBitmapRows;
    c.alpha.assign(8 * kBitmapRows, 0);
    int left = std::max(0, s->bitmap_left + (8 - int((s->advance.x + 32) >> 6)) / 2);
    Blit(s->bitmap, left, baselineRow - s->bitmap_top, &c);
    for (int row = 0; row < kBitmapRows; row++) {
      uint8_t bits = 0;
      for (int x = 0; x < 8; x++)
        if (c.alpha[size_t(row) * 8 + x] >= 128) bits |= uint8_t(0x80 >> x);
      g[kBitmapRows - 1 - row] = bits;  // glBitmap takes the bottom row first
    }
  }
  return true;
}

}  // namespace fontbuild
