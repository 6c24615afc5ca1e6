// Font building: glyphs rasterised with FreeType into one shared atlas image per output file, the
// fnt records that cut them out of it, and the 8x10 bitmap font table.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "q7write.h"

namespace fontbuild {

// Text units per pixel: the 2-D overlay is 136.6 units across the 1366-pixel design screen.
constexpr float kUnitsPerPixel = 0.1f;

struct FontSpec {
  std::string record;    // the fnt record's name, at most 15 characters
  std::string face;      // font file
  std::string fallback;  // face for codes the first lacks (CJK), or empty
  int pixels = 24;       // pixel size
  std::string codes;     // "ascii", "digits"
  bool texts = false;    // also the codes above 127 of the text tables
  int bold = 0;          // pixels the glyphs' outlines grow by (their advances stay the face's)
};

struct FileSpec {
  std::string name;      // the .q7 file's name without extension
  uint32_t imageId = 0;  // of the shared atlas
  int atlasWidth = 1024;
  std::vector<FontSpec> fonts;
};

// Reads the description: "file <name> <image id> [<atlas width>]" starts an output file, then
// "font <record> <pixels> <codes> [texts] [bold=<pixels>] <face> [<fallback face>]" lines. False
// with a message.
bool ParseSpec(const std::string& text, std::vector<FileSpec>* out, std::string* error);
// The code points above 127 (and below 65536) of UTF-8 text, ascending and unique, added to codes.
void CollectCodes(const std::string& utf8, std::vector<uint32_t>* codes);

// One atlas and its fnt records as a .q7 file image. False with a message.
bool BuildFile(const FileSpec& spec, const std::vector<uint32_t>& textCodes, q7::File* out,
               std::string* error);

// The 96 glyphs of codes 32..127, 10 bytes each with the bottom row first, bit 7 the left pixel,
// 2 rows below the baseline. Code 127 is a checker block.
bool BuildBitmapFont(const std::string& face, std::vector<uint8_t>* out, std::string* error);

}  // namespace fontbuild
