// fonttool build SPEC OUTDIR [TEXT...]: writes OUTDIR/<file>.q7 for every file of the
// description, the glyphs of the text tables TEXT (UTF-8) joining the fonts marked "texts".
// fonttool bitmap FACE: prints the renderer's compiled-in 8x10 bitmap font as C++ source.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "fontbuild.h"

namespace {

// An empty file still counts as read: only a failed open returns false, and then *out keeps its
// old value.
bool ReadAll(const char* path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *out = s.str();
  return true;
}

// Gathers the codes of all the texts before it builds any font, since every file of the
// description gets the same list. Files are written one at a time, so an error part way leaves the
// earlier ones on disk.
int Build(int argc, char** argv) {
  std::string spec, error;
  if (!ReadAll(argv[2], &spec)) return fprintf(stderr, "fonttool: cannot read %s\n", argv[2]), 1;
  std::vector<fontbuild::FileSpec> files;
  if (!fontbuild::ParseSpec(spec, &files, &error)) return fprintf(stderr, "fonttool: %s: %s\n", argv[2], error.c_str()), 1;
  std::vector<uint32_t> codes;
  // Texts start at argv[4], after the description and OUTDIR; with none given, codes stays empty.
  for (int i = 4; i < argc; i++) {
    std::string text;
    if (!ReadAll(argv[i], &text)) return fprintf(stderr, "fonttool: cannot read %s\n", argv[i]), 1;
    fontbuild::CollectCodes(text, &codes);
  }
  for (const fontbuild::FileSpec& f : files) {
    q7::File file;
    if (!fontbuild::BuildFile(f, codes, &file, &error)) return fprintf(stderr, "fonttool: %s: %s\n", f.name.c_str(), error.c_str()), 1;
    std::vector<uint8_t> bytes = q7::Write(file);
    std::string report;
    // Checked before the output is opened, so a damaged result does not overwrite an existing
    // file.
    if (q7::Check(bytes, &report, false) != 0) return fprintf(stderr, "fonttool: %s\n", report.c_str()), 1;
    std::string path = std::string(argv[3]) + "/" + f.name + ".q7";
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Tested after the write, so a failed open, such as a missing OUTDIR, is caught here as well.
    if (!out) return fprintf(stderr, "fonttool: cannot write %s\n", path.c_str()), 1;
  }
  return 0;
}

// The source goes to stdout and errors to stderr, so the output can be redirected into a file.
int Bitmap(const char* face) {
  std::vector<uint8_t> g;
  std::string error;
  if (!fontbuild::BuildBitmapFont(face, &g, &error)) return fprintf(stderr, "fonttool: %s\n", error.c_str()), 1;
  printf("// The built-in 8x10 bitmap font: codes 32 to 127, ten rows each, bottom row first, bit 7 the\n"
         "// left pixel, two rows below the baseline. Made once by tools/fonttool (\"fonttool bitmap\")\n"
         "// from DejaVu Sans Mono; code 127 is a checker block.\n"
         "#include <cstdint>\n\nnamespace {\n\nconst uint8_t kGlyphs[96 * 10] = {\n");
  // 96 codes of ten rows need 960 bytes in g; 'A' (65) starts at (65 - 32) * 10 = 330.
  for (int code = 32; code < 128; code++) {
    printf("    ");
    for (int r = 0; r < 10; r++) printf("0x%02X,%s", g[size_t(code - 32) * 10 + r], r < 9 ? " " : "");
    // A backslash ending a // comment would join the next row to it, so code 92 is shown as a
    // number, like the space and 127.
    if (code >= 33 && code < 127 && code != '\\') printf("  // %c\n", code);
    else printf("  // %d\n", code);
  }
  printf("};\n\n}  // namespace\n\nconst uint8_t* BitmapGlyphTable() { return kGlyphs; }\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "build" && argc >= 4) return Build(argc, argv);
  if (cmd == "bitmap" && argc == 3) return Bitmap(argv[2]);
  fprintf(stderr, "usage: fonttool build SPEC OUTDIR [TEXT...] | fonttool bitmap FACE\n");
  return 2;
}
